/*
 * Passes subscription calls on to the shared table that ZELSubscriptionTable::Get returns, after
 * checking for null arguments when adding and for ownership when withdrawing.
 */
#include "Command/ZELEventSubscriber.h"

#include "Command/ZELSubscriptionTable.h"

ZEL_DEFINE_CLASS(ZELEventSubscriber, ZELBaseUnknown, "ZELCommand")

ZELEventSubscriber::~ZELEventSubscriber() {
  // Safety net: whatever the subscriber did not withdraw goes with it.
  ZELSubscriptionTable::Get().RemoveAllOfSubscriber(this);
}

int ZELEventSubscriber::AddAnalyseNotificationCB(ZELCommand* sender, ZELNotification* notification,
                                                 ZELCallbackMethod method, void* data) {
  // A null `data` is accepted, since it is only handed back to the method.
  if (sender == nullptr || notification == nullptr || method == nullptr) {
    return 0;
  }
  return ZELSubscriptionTable::Get().Add(sender, notification, this, method, data);
}

void ZELEventSubscriber::RemoveAnalyseNotificationCB(int id) {
  ZELSubscriptionTable& table = ZELSubscriptionTable::Get();
  const ZELSubscription* subscription = table.Find(id);
  // Remove receives just the id, so comparing Subscriber here is what stops one subscriber from
  // withdrawing another's subscription.
  if (subscription == nullptr || subscription->Subscriber != this) {
    return;
  }
  table.Remove(id);
}

std::size_t ZELEventSubscriber::GetSubscriptionCount() const {
  return ZELSubscriptionTable::Get().GetCountOfSubscriber(this);
}

std::size_t ZELEventSubscriber::GetProcessSubscriptionCount() {
  return ZELSubscriptionTable::Get().GetCount();
}

bool ZELEventSubscriber::IsSubscribed(int id) {
  return ZELSubscriptionTable::Get().Find(id) != nullptr;
}
