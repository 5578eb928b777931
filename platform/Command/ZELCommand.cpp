#include "Command/ZELCommand.h"

#include "Command/ZELNotification.h"
#include "Command/ZELSubscriptionTable.h"
#include "System/ZELRefPtr.h"

#include <algorithm>
#include <utility>

ZEL_DEFINE_CLASS(ZELCommand, ZELEventSubscriber, "ZELCommand")

ZELCommand::ZELCommand(ZELCommand* father, const ZELString& name) : Father(father), Name(name) {
  if (Father != nullptr) {
    Father->Children.push_back(ZELRefPtr<ZELCommand>::Adopt(this));
  }
}

ZELCommand::~ZELCommand() {
  // Nobody can send to or from this command any more.
  ZELSubscriptionTable& table = ZELSubscriptionTable::Get();
  table.RemoveAllOfSender(this);
  table.RemoveAllOfSubscriber(this);
  // A command whose last reference went while it was still attached
  // leaves its father's list, so the father never sees it again. The
  // father's reference is the one that went: it is not released again.
  if (Father != nullptr) {
    static_cast<void>(Father->DetachChild(this).Detach());
  }
  // Release the children, the youngest first. Each is made fatherless
  // before its release, so a child kept alive by someone else never points
  // back at this command.
  while (!Children.empty()) {
    const ZELRefPtr<ZELCommand> child = std::move(Children.back());
    Children.pop_back();
    child->Father = nullptr;
    child->OwnerReferenceDropped = true;
  }
}

ZELCommand* ZELCommand::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) {
    return nullptr;
  }
  return Children[static_cast<std::size_t>(index)].Get();
}

ZELCommand* ZELCommand::FindChild(const ZELString& name) const {
  const auto found =
      std::find_if(Children.begin(), Children.end(),
                   [&name](const ZELRefPtr<ZELCommand>& child) { return child->Name == name; });
  return found == Children.end() ? nullptr : found->Get();
}

void ZELCommand::Destroy() {
  if (OwnerReferenceDropped) {
    return;
  }
  OwnerReferenceDropped = true;
  if (Father != nullptr) {
    Father->DetachChild(this).Reset(); // the father's reference
  } else {
    Release(); // the creator's
  }
}

ZELRefPtr<ZELCommand> ZELCommand::DetachChild(ZELCommand* child) {
  const auto found = std::find(Children.begin(), Children.end(), child);
  if (found == Children.end()) {
    return {};
  }
  ChildDetached(child);
  ZELRefPtr<ZELCommand> reference = std::move(*found);
  Children.erase(found);
  child->Father = nullptr;
  return reference;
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
  // Snapshot the matching subscriptions; callbacks may add or withdraw some.
  ZELSubscriptionTable& table = ZELSubscriptionTable::Get();
  const std::vector<int> ids = table.Match(this, notification, receiver);
  if (ids.empty()) {
    return;
  }
  // Keep sender, receiver and notification alive until the dispatch ends,
  // whatever the handlers destroy.
  const auto senderHold = ZELRefPtr<ZELCommand>::Retain(this);
  const auto receiverHold = ZELRefPtr<ZELCommand>::Retain(receiver);
  const auto notificationHold = ZELRefPtr<ZELNotification>::Retain(notification);
  // Call each subscription that is still there when its turn comes.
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
