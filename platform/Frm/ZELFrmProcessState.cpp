#include "Frm/ZELFrmProcessState.h"

#include "Frm/ZELFrmLayout.h"
#include "Msg/ZELMsgCatalog.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaLiveUIServices.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELAllocator.h"
#include "System/ZELFailureReason.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidTextureFile.h"
#include "Vis/ZELVisPrintSupport.h"
#include "Vis/ZELVisRasterizerCache.h"
#include "Vis/ZELVisRenderPool.h"

#include <string>

void ZELFrmProcessState::Reset() {
  // First, so that nothing below fails an allocation that a test left armed.
  ZELAllocator::CancelFailure();

  // The session's objects, then the caches that may still hold images of it.
  ZELFrmLayout::SetCurrentLayout(nullptr);
  ZELRbaPLMServices::SetRootProduct(nullptr);
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  store.Clear(); // writes what is pending first
  store.SetWriteMode(ZELRbaImageStore::WriteMode::Background);
  store.SetFileSync(ZELRbaImageStore::FileSync::Off);
  store.SetCompressionLevel(ZELRbaImageStore::DefaultCompressionLevel);
  store.SetMemoryBudget(ZELRbaImageStore::DefaultMemoryBudget);
  store.ResetStatistics();
  ZELAllocator::ResetBufferPool(); // the released images' buffers

  // Settings and tables; the folder setting re-points the store.
  ZELRbaSettingManager::GetManager()->ResetAllSettings();
  ZELRbaLiveUIServices::ResetAssociatedAmbiences();
  ZELVisPrintSupport::ResetPictureCount();

  // The renderer: no kept buffers, and its threads ended; the next render
  // starts them again, as many as the machine has cores.
  ZELVisRasterizerCache::Clear();
  ZELVisRenderPool::GetPool().SetThreadLimit(0);
  ZELVisRenderPool::GetPool().Stop();

  // Resources and what was loaded from them.
  ZELResourceLocator::SetResourceDirectory(std::string());
  ZELVidTextureFile::ClearCache();
  ZELVidTextureFile::SetCacheByteLimit(ZELVidTextureFile::DefaultCacheByteLimit);
  ZELMsgCatalog::ClearCache();
  ZELMsgCatalog::SetDiagnosticEcho(ZELMsgCatalog::DiagnosticEcho::Off);
  ZELFailureReason::Reset();
}
