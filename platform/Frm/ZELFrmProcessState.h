#pragma once
// The one reset point of the platform's process-wide state, for tests and
// for hosts that embed the platform and start a session afresh. Reset puts
// back, in this order:
//
//   - allocation failures: none pending (ZELAllocator);
//   - the current frame layout: none (ZELFrmLayout), which drops its windows
//     and viewers when nobody else holds them;
//   - the root product: none (ZELRbaPLMServices);
//   - the image store: pending files written, every entry and counter
//     dropped, budget, write mode, file sync and compression at their
//     defaults (ZELRbaImageStore::GetProcessStore);
//   - the pixel buffers kept for reuse: freed, the pool's bound at its
//     default (ZELAllocator::ResetBufferPool);
//   - the settings: every one at its default (ZELRbaSettingManager), which
//     points the image store at the default cache folder and bound again;
//   - the environments' ambiences: the built-in table (ZELRbaLiveUIServices);
//   - the count of drawn pictures: zero (ZELVisPrintSupport);
//   - the renderer: no rasterizer kept (ZELVisRasterizerCache), the render
//     pool's threads ended and its thread count the machine's
//     (ZELVisRenderPool);
//   - the resource folder: the environment's or the built-in one
//     (ZELResourceLocator);
//   - the texture cache: empty, with its default byte limit (ZELVidTextureFile);
//   - the message catalogs: none loaded, no diagnostics, no echo (ZELMsgCatalog).
//
// Objects that the caller still holds stay alive and untouched. Files in the
// cache folder stay. User-interface thread only, with no other thread using
// the image store.
//
//   TEST_F(...) { ... }  void TearDown() override { ZELFrmProcessState::Reset(); }

#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELFrmProcessState {
public:
  ZELFrmProcessState() = delete;

  static void Reset();
};
