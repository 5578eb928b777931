#include "Command/ZELSubscriptionTable.h"

#include <new>

ZELSubscriptionTable& ZELSubscriptionTable::Get() {
  static auto* table = new ZELSubscriptionTable; // deliberately never destroyed
  return *table;
}

int ZELSubscriptionTable::Add(ZELCommand* sender, ZELNotification* notification,
                              ZELEventSubscriber* subscriber,
                              ZELEventSubscriber::ZELCallbackMethod method, void* data) {
  if (Records.size() >= None) {
    return 0;
  }
  try {
    // 1. Room first, so that nothing changes when memory runs out: a record
    //    and an id.
    if (Records.size() == Records.capacity()) {
      Records.reserve(Records.empty() ? 64 : Records.size() * 2);
    }
    const auto at = static_cast<std::uint32_t>(Records.size());
    const int id = LastId + 1;
    SlotOfId.FindOrInsert(id) = at;
    // 2. The record, threaded on both chains at their ends.
    Records.push_back(Record{ZELSubscription{id, sender, notification, subscriber, method, data},
                             Links{}, Links{}});
    Append(sender->SentSubscriptions, &Record::OfSender, at);
    Append(subscriber->HeldSubscriptions, &Record::OfSubscriber, at);
    LastId = id;
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void ZELSubscriptionTable::Append(ZELSubscriptionChain& chain, Links Record::*links,
                                  std::uint32_t at) {
  (Records[at].*links).Previous = chain.Last;
  (Records[at].*links).Next = None;
  if (chain.Last != None) {
    (Records[chain.Last].*links).Next = at;
  } else {
    chain.First = at;
  }
  chain.Last = at;
  ++chain.Count;
}

void ZELSubscriptionTable::Unlink(ZELSubscriptionChain& chain, Links Record::*links,
                                  std::uint32_t at) {
  const Links removed = Records[at].*links;
  if (removed.Previous != None) {
    (Records[removed.Previous].*links).Next = removed.Next;
  } else {
    chain.First = removed.Next;
  }
  if (removed.Next != None) {
    (Records[removed.Next].*links).Previous = removed.Previous;
  } else {
    chain.Last = removed.Previous;
  }
  --chain.Count;
}

void ZELSubscriptionTable::Relink(ZELSubscriptionChain& chain, Links Record::*links,
                                  std::uint32_t from, std::uint32_t to) {
  const Links moved = Records[from].*links;
  if (moved.Previous != None) {
    (Records[moved.Previous].*links).Next = to;
  } else {
    chain.First = to;
  }
  if (moved.Next != None) {
    (Records[moved.Next].*links).Previous = to;
  } else {
    chain.Last = to;
  }
}

const ZELSubscription* ZELSubscriptionTable::Find(int id) const {
  const std::uint32_t* at = SlotOfId.Find(id);
  return at == nullptr ? nullptr : &Records[*at].Subscription;
}

void ZELSubscriptionTable::Remove(int id) {
  const std::uint32_t* found = SlotOfId.Find(id);
  if (found == nullptr) {
    return;
  }
  const std::uint32_t at = *found;
  SlotOfId.Erase(id);
  const ZELSubscription& removed = Records[at].Subscription;
  Unlink(removed.Sender->SentSubscriptions, &Record::OfSender, at);
  Unlink(removed.Subscriber->HeldSubscriptions, &Record::OfSubscriber, at);
  // The last record moves into the gap; its chains and its id follow it.
  const auto last = static_cast<std::uint32_t>(Records.size() - 1);
  if (at != last) {
    const ZELSubscription& moving = Records[last].Subscription;
    Relink(moving.Sender->SentSubscriptions, &Record::OfSender, last, at);
    Relink(moving.Subscriber->HeldSubscriptions, &Record::OfSubscriber, last, at);
    *SlotOfId.Find(moving.Id) = at;
    Records[at] = Records[last];
  }
  Records.pop_back();
}

std::vector<int> ZELSubscriptionTable::IdsOf(const ZELSubscriptionChain& chain,
                                             Links Record::*links) const {
  std::vector<int> ids;
  ids.reserve(chain.Count);
  for (std::uint32_t at = chain.First; at != None; at = (Records[at].*links).Next) {
    ids.push_back(Records[at].Subscription.Id);
  }
  return ids;
}

void ZELSubscriptionTable::RemoveAllOfSender(ZELCommand* sender) {
  if (sender->SentSubscriptions.Count == 0) {
    return;
  }
  for (const int id : IdsOf(sender->SentSubscriptions, &Record::OfSender)) { // Remove edits it
    Remove(id);
  }
}

void ZELSubscriptionTable::RemoveAllOfSubscriber(ZELEventSubscriber* subscriber) {
  if (subscriber->HeldSubscriptions.Count == 0) {
    return;
  }
  for (const int id : IdsOf(subscriber->HeldSubscriptions, &Record::OfSubscriber)) {
    Remove(id);
  }
}

std::vector<int> ZELSubscriptionTable::Match(const ZELCommand* sender,
                                             const ZELNotification* notification,
                                             const ZELEventSubscriber* subscriber) const {
  std::vector<int> matching;
  for (std::uint32_t at = sender->SentSubscriptions.First; at != None;
       at = Records[at].OfSender.Next) {
    const ZELSubscription& subscription = Records[at].Subscription;
    if (subscription.Notification == notification && subscription.Subscriber == subscriber) {
      matching.push_back(subscription.Id);
    }
  }
  return matching;
}
