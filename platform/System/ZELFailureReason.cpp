#include "System/ZELFailureReason.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {

// The reason is a pointer to a literal: recording it allocates nothing and
// takes no lock. The resource name is copied, under a lock.
struct Reasons {
  std::atomic<const char*> Thumbnail{nullptr};
  std::mutex ResourceLock;
  std::string Resource;
  std::uint64_t ResourceCount = 0;
};

Reasons& State() {
  static Reasons reasons;
  return reasons;
}

} // namespace

void ZELFailureReason::SetThumbnailReason(const char* reason) {
  State().Thumbnail.store(reason, std::memory_order_relaxed);
}

const char* ZELFailureReason::GetThumbnailReason() {
  return State().Thumbnail.load(std::memory_order_relaxed);
}

void ZELFailureReason::SetFailedResource(const char* name) {
  Reasons& reasons = State();
  const std::lock_guard<std::mutex> lock(reasons.ResourceLock);
  ++reasons.ResourceCount;
  try {
    reasons.Resource = name != nullptr ? name : "";
  } catch (const std::bad_alloc&) {
    reasons.Resource.clear(); // the count still tells that something failed
  }
}

std::string ZELFailureReason::GetFailedResource() {
  Reasons& reasons = State();
  const std::lock_guard<std::mutex> lock(reasons.ResourceLock);
  return reasons.Resource;
}

std::uint64_t ZELFailureReason::GetFailedResourceCount() {
  Reasons& reasons = State();
  const std::lock_guard<std::mutex> lock(reasons.ResourceLock);
  return reasons.ResourceCount;
}

void ZELFailureReason::Reset() {
  Reasons& reasons = State();
  reasons.Thumbnail.store(nullptr, std::memory_order_relaxed);
  const std::lock_guard<std::mutex> lock(reasons.ResourceLock);
  reasons.Resource.clear();
  reasons.Resource.shrink_to_fit();
  reasons.ResourceCount = 0;
}
