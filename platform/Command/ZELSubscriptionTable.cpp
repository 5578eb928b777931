#include "Command/ZELSubscriptionTable.h"

ZELSubscriptionTable& ZELSubscriptionTable::Get() {
  static auto* table = new ZELSubscriptionTable; // deliberately never destroyed
  return *table;
}

int ZELSubscriptionTable::Add(ZELCommand* sender, ZELNotification* notification,
                              ZELEventSubscriber* subscriber,
                              ZELEventSubscriber::ZELCallbackMethod method, void* data) {
  const int id = ++LastId;
  ById.emplace(id, ZELSubscription{id, sender, notification, subscriber, method, data});
  BySender[sender].insert(id);
  BySubscriber[subscriber].insert(id);
  return id;
}

const ZELSubscription* ZELSubscriptionTable::Find(int id) const {
  const auto found = ById.find(id);
  return found == ById.end() ? nullptr : &found->second;
}

void ZELSubscriptionTable::Remove(int id) {
  const auto found = ById.find(id);
  if (found == ById.end()) {
    return;
  }
  const ZELSubscription subscription = found->second;
  ById.erase(found);
  if (auto senderIds = BySender.find(subscription.Sender); senderIds != BySender.end()) {
    senderIds->second.erase(id);
    if (senderIds->second.empty()) {
      BySender.erase(senderIds);
    }
  }
  if (auto subscriberIds = BySubscriber.find(subscription.Subscriber);
      subscriberIds != BySubscriber.end()) {
    subscriberIds->second.erase(id);
    if (subscriberIds->second.empty()) {
      BySubscriber.erase(subscriberIds);
    }
  }
}

void ZELSubscriptionTable::RemoveAllOfSender(const ZELCommand* sender) {
  const auto found = BySender.find(sender);
  if (found == BySender.end()) {
    return;
  }
  const std::vector<int> ids(found->second.begin(), found->second.end()); // Remove edits the set
  for (const int id : ids) {
    Remove(id);
  }
}

void ZELSubscriptionTable::RemoveAllOfSubscriber(const ZELEventSubscriber* subscriber) {
  const auto found = BySubscriber.find(subscriber);
  if (found == BySubscriber.end()) {
    return;
  }
  const std::vector<int> ids(found->second.begin(), found->second.end());
  for (const int id : ids) {
    Remove(id);
  }
}

std::vector<int> ZELSubscriptionTable::Match(const ZELCommand* sender,
                                             const ZELNotification* notification,
                                             const ZELEventSubscriber* subscriber) const {
  std::vector<int> matching;
  const auto found = BySender.find(sender);
  if (found == BySender.end()) {
    return matching;
  }
  for (const int id : found->second) {
    const ZELSubscription& subscription = ById.at(id);
    if (subscription.Notification == notification && subscription.Subscriber == subscriber) {
      matching.push_back(id);
    }
  }
  return matching;
}

std::size_t ZELSubscriptionTable::GetCountOfSender(const ZELCommand* sender) const {
  const auto found = BySender.find(sender);
  return found == BySender.end() ? 0 : found->second.size();
}

std::size_t ZELSubscriptionTable::GetCountOfSubscriber(const ZELEventSubscriber* subscriber) const {
  const auto found = BySubscriber.find(subscriber);
  return found == BySubscriber.end() ? 0 : found->second.size();
}
