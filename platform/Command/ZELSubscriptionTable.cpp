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
    // 1. Room first, so that nothing changes when memory runs out: a record,
    //    an id and both chains.
    if (Records.size() == Records.capacity()) {
      Records.reserve(Records.empty() ? 64 : Records.size() * 2);
    }
    const auto at = static_cast<std::uint32_t>(Records.size());
    const int id = LastId + 1;
    SlotOfId.FindOrInsert(id) = at;
    try {
      (void)BySender.FindOrInsert(sender);
      (void)BySubscriber.FindOrInsert(subscriber);
    } catch (const std::bad_alloc&) {
      SlotOfId.Erase(id);
      if (const Chain* chain = BySender.Find(sender); chain != nullptr && chain->Count == 0) {
        BySender.Erase(sender); // made just now, for this subscription
      }
      throw;
    }
    // 2. The record, threaded on both chains at their ends.
    Records.push_back(Record{ZELSubscription{id, sender, notification, subscriber, method, data},
                             Links{}, Links{}});
    Append(BySender, sender, &Record::OfSender, at);
    Append(BySubscriber, subscriber, &Record::OfSubscriber, at);
    LastId = id;
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void ZELSubscriptionTable::Append(ChainMap& chains, const void* owner, Links Record::*links,
                                  std::uint32_t at) {
  Chain& chain = chains.FindOrInsert(owner); // there already: no allocation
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

void ZELSubscriptionTable::Unlink(ChainMap& chains, const void* owner, Links Record::*links,
                                  std::uint32_t at) {
  Chain* chain = chains.Find(owner);
  if (chain == nullptr) {
    return;
  }
  const Links removed = Records[at].*links;
  if (removed.Previous != None) {
    (Records[removed.Previous].*links).Next = removed.Next;
  } else {
    chain->First = removed.Next;
  }
  if (removed.Next != None) {
    (Records[removed.Next].*links).Previous = removed.Previous;
  } else {
    chain->Last = removed.Previous;
  }
  if (--chain->Count == 0) {
    chains.Erase(owner);
  }
}

const ZELSubscription* ZELSubscriptionTable::Find(int id) const {
  const std::uint32_t* at = SlotOfId.Find(id);
  return at == nullptr ? nullptr : &Records[*at].Subscription;
}

void ZELSubscriptionTable::Relink(ChainMap& chains, const void* owner, Links Record::*links,
                                  std::uint32_t from, std::uint32_t to) {
  const Links moved = Records[from].*links;
  Chain* chain = nullptr;
  if (moved.Previous == None || moved.Next == None) {
    chain = chains.Find(owner); // an end of its chain
  }
  if (moved.Previous != None) {
    (Records[moved.Previous].*links).Next = to;
  } else if (chain != nullptr) {
    chain->First = to;
  }
  if (moved.Next != None) {
    (Records[moved.Next].*links).Previous = to;
  } else if (chain != nullptr) {
    chain->Last = to;
  }
}

void ZELSubscriptionTable::Remove(int id) {
  const std::uint32_t* found = SlotOfId.Find(id);
  if (found == nullptr) {
    return;
  }
  const std::uint32_t at = *found;
  SlotOfId.Erase(id);
  Unlink(BySender, Records[at].Subscription.Sender, &Record::OfSender, at);
  Unlink(BySubscriber, Records[at].Subscription.Subscriber, &Record::OfSubscriber, at);
  // 1. The last record moves into the gap; its chains and its id follow it.
  const auto last = static_cast<std::uint32_t>(Records.size() - 1);
  if (at != last) {
    const ZELSubscription& moving = Records[last].Subscription;
    Relink(BySender, moving.Sender, &Record::OfSender, last, at);
    Relink(BySubscriber, moving.Subscriber, &Record::OfSubscriber, last, at);
    *SlotOfId.Find(moving.Id) = at;
    Records[at] = Records[last];
  }
  Records.pop_back();
  // 2. A mostly empty array gives its room back.
  if (Records.capacity() > 64 && Records.size() * 4 < Records.capacity()) {
    Records.shrink_to_fit(); // keeps the room if that cannot be had
  }
}

std::vector<int> ZELSubscriptionTable::IdsOf(const ChainMap& chains, const void* owner,
                                             Links Record::*links) const {
  std::vector<int> ids;
  const Chain* chain = chains.Find(owner);
  if (chain == nullptr) {
    return ids;
  }
  ids.reserve(chain->Count);
  for (std::uint32_t at = chain->First; at != None; at = (Records[at].*links).Next) {
    ids.push_back(Records[at].Subscription.Id);
  }
  return ids;
}

void ZELSubscriptionTable::RemoveAllOfSender(const ZELCommand* sender) {
  for (const int id : IdsOf(BySender, sender, &Record::OfSender)) { // Remove edits the chain
    Remove(id);
  }
}

void ZELSubscriptionTable::RemoveAllOfSubscriber(const ZELEventSubscriber* subscriber) {
  for (const int id : IdsOf(BySubscriber, subscriber, &Record::OfSubscriber)) {
    Remove(id);
  }
}

std::vector<int> ZELSubscriptionTable::Match(const ZELCommand* sender,
                                             const ZELNotification* notification,
                                             const ZELEventSubscriber* subscriber) const {
  std::vector<int> matching;
  const Chain* chain = BySender.Find(sender);
  if (chain == nullptr) {
    return matching;
  }
  for (std::uint32_t at = chain->First; at != None; at = Records[at].OfSender.Next) {
    const ZELSubscription& subscription = Records[at].Subscription;
    if (subscription.Notification == notification && subscription.Subscriber == subscriber) {
      matching.push_back(subscription.Id);
    }
  }
  return matching;
}

std::size_t ZELSubscriptionTable::GetCountOfSender(const ZELCommand* sender) const {
  const Chain* chain = BySender.Find(sender);
  return chain == nullptr ? 0 : chain->Count;
}

std::size_t ZELSubscriptionTable::GetCountOfSubscriber(const ZELEventSubscriber* subscriber) const {
  const Chain* chain = BySubscriber.Find(subscriber);
  return chain == nullptr ? 0 : chain->Count;
}
