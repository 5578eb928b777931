#pragma once
// The one reset point of the platform's process-wide state, for tests and
// for hosts that embed the platform and start a session afresh. Reset puts
// every framework's process-wide state back as a fresh process has it (the
// list, in its order, is Reset itself): no pending allocation failure, no
// current layout or root product, the image store emptied (pending files
// written first) with its defaults, the settings and tables at their
// defaults, the renderer's threads and kept buffers gone, the resource
// folder, texture cache and message catalogs as at start.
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
