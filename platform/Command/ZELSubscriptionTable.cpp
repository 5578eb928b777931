/*
 * Keeps the subscription records in one array and refers to them by index, so the array can move
 * as it grows without breaking a chain. Add enters a record in the id map and at the end of two
 * chains, its sender's and its subscriber's; Remove undoes all three and puts the place on the
 * free list. The bulk removals and Match walk a chain from the end that the object itself carries.
 * Remove writes to both objects, so both must still be alive when it runs.
 */
#include "Command/ZELSubscriptionTable.h"

#include <new>

ZELSubscriptionTable& ZELSubscriptionTable::Get() {
  static auto* table = new ZELSubscriptionTable; // deliberately never destroyed
  return *table;
}

int ZELSubscriptionTable::Add(ZELCommand* sender, ZELNotification* notification,
                              ZELEventSubscriber* subscriber,
                              ZELEventSubscriber::ZELCallbackMethod method, void* data) {
  // None marks the end of a chain, so it can't also be a record's index; the highest usable index
  // is None - 1.
  if (FirstFree == None && Records.size() >= None) {
    return 0;
  }
  try {
    // Room first, so that nothing changes when memory runs out: a place
    // for the record and an id.
    if (FirstFree == None && Records.size() == Records.capacity()) {
      Records.reserve(Records.empty() ? 64 : Records.size() * 2);
    }
    // LastId moves on only at the end, so an attempt that runs out of memory uses up no id.
    const int id = LastId + 1;
    std::uint32_t& slot = SlotOfId.FindOrInsert(id);
    // The record, threaded on both chains at their ends.
    const std::uint32_t at = TakePlace();
    slot = at;
    // This also overwrites the free-list link left in OfSender.Next, which TakePlace has already
    // read.
    Records[at] = Record{ZELSubscription{id, sender, notification, subscriber, method, data},
                         Links{}, Links{}};
    Append(sender->SentSubscriptions, &Record::OfSender, at);
    Append(subscriber->HeldSubscriptions, &Record::OfSubscriber, at);
    LastId = id;
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::uint32_t ZELSubscriptionTable::TakePlace() {
  if (FirstFree == None) {
    Records.emplace_back(); // within the capacity reserved
    return static_cast<std::uint32_t>(Records.size() - 1);
  }
  const std::uint32_t at = FirstFree;
  FirstFree = Records[at].OfSender.Next;
  return at;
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
  // With records 3, 5, 7 chained, unlinking 5 makes 3 point on to 7 and 7 back to 3; unlinking 3
  // instead makes 5 the chain's First.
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

const ZELSubscription* ZELSubscriptionTable::Find(int id) const {
  const std::uint32_t* at = SlotOfId.Find(id);
  return at == nullptr ? nullptr : &Records[*at].Subscription;
}

void ZELSubscriptionTable::Remove(int id) {
  const std::uint32_t* found = SlotOfId.Find(id);
  if (found == nullptr) {
    return;
  }
  // Copied before Erase, because `found` points into the map.
  const std::uint32_t at = *found;
  SlotOfId.Erase(id);
  Record& removed = Records[at];
  // Both unlinks need the record's object pointers and links, so they come before it is cleared.
  Unlink(removed.Subscription.Sender->SentSubscriptions, &Record::OfSender, at);
  Unlink(removed.Subscription.Subscriber->HeldSubscriptions, &Record::OfSubscriber, at);
  // Its place is the first the next subscription takes.
  removed = Record{};
  // Withdrawing place 2 and then 5 leaves 5 linked to 2, so the next Add takes 5 and the one after
  // it 2.
  removed.OfSender.Next = FirstFree;
  FirstFree = at;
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
    // Equal subscriptions made twice both match, each with its own id.
    if (subscription.Notification == notification && subscription.Subscriber == subscriber) {
      matching.push_back(subscription.Id);
    }
  }
  return matching;
}
