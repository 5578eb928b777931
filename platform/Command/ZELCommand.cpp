#include "Command/ZELCommand.h"

#include "Command/ZELNotification.h"
#include "Command/ZELSubscriptionTable.h"
#include "System/ZELRefPtr.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELCommand, ZELEventSubscriber, "ZELCommand")

ZELCommand::ZELCommand(ZELCommand* father, const ZELString& name) : Father(father), Name(name) {
  if (Father != nullptr) {
    Father->Children.push_back(this);
  }
}

ZELCommand::~ZELCommand() {
  // 1. Nobody can send to or from this command any more.
  ZELSubscriptionTable& table = ZELSubscriptionTable::Get();
  table.RemoveAllOfSender(this);
  table.RemoveAllOfSubscriber(this);
  // 2. A command whose last reference went while it was still attached
  //    leaves its father's list, so the father never sees it again.
  if (Father != nullptr) {
    Father->DetachChild(this);
  }
  // 3. Release the children, the youngest first. Each is made fatherless
  //    before its release, so a child kept alive by someone else never points
  //    back at this command.
  while (!Children.empty()) {
    ZELCommand* child = Children.back();
    Children.pop_back();
    child->Father = nullptr;
    child->OwnerReferenceDropped = true;
    child->Release();
  }
}

ZELCommand* ZELCommand::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) {
    return nullptr;
  }
  return Children[static_cast<std::size_t>(index)];
}

ZELCommand* ZELCommand::FindChild(const ZELString& name) const {
  const auto found = std::find_if(Children.begin(), Children.end(),
                                  [&name](const ZELCommand* child) { return child->Name == name; });
  return found == Children.end() ? nullptr : *found;
}

void ZELCommand::Destroy() {
  if (OwnerReferenceDropped) {
    return;
  }
  OwnerReferenceDropped = true;
  if (Father != nullptr) {
    Father->DetachChild(this);
  }
  Release(); // the father's reference, or the creator's
}

void ZELCommand::DetachChild(ZELCommand* child) {
  const auto found = std::find(Children.begin(), Children.end(), child);
  if (found == Children.end()) {
    return;
  }
  ChildDetached(child);
  Children.erase(found);
  child->Father = nullptr;
}

void ZELCommand::ChildDetached(ZELCommand* /*child*/) {}

void ZELCommand::SendNotification(ZELCommand* receiver, ZELNotification* notification) {
  if (receiver == nullptr || notification == nullptr) {
    return;
  }
  // An object already on its way out (inside its destructor) takes no part:
  // a reference taken on it now would delete it a second time.
  if (GetRefCount() == 0 || receiver->GetRefCount() == 0 || notification->GetRefCount() == 0) {
    return;
  }
  // 1. Snapshot the matching subscriptions; callbacks may add or withdraw some.
  ZELSubscriptionTable& table = ZELSubscriptionTable::Get();
  const std::vector<int> ids = table.Match(this, notification, receiver);
  if (ids.empty()) {
    return;
  }
  // 2. Keep sender, receiver and notification alive until the dispatch ends,
  //    whatever the handlers destroy.
  const auto senderHold = ZELRefPtr<ZELCommand>::Retain(this);
  const auto receiverHold = ZELRefPtr<ZELCommand>::Retain(receiver);
  const auto notificationHold = ZELRefPtr<ZELNotification>::Retain(notification);
  // 3. Call each subscription that is still there when its turn comes.
  for (const int id : ids) {
    const ZELSubscription* subscription = table.Find(id);
    if (subscription == nullptr) {
      continue;
    }
    ZELEventSubscriber* subscriber = subscription->Subscriber;
    const ZELEventSubscriber::ZELCallbackMethod method = subscription->Method;
    void* data = subscription->Data;
    (subscriber->*method)(this, notification, data);
  }
}

std::size_t ZELCommand::GetSentSubscriptionCount() const {
  return ZELSubscriptionTable::Get().GetCountOfSender(this);
}
