#pragma once
// The process-wide table of notification subscriptions, private to the
// Command framework. Subscriptions are found by id and, for dispatch, by
// sender, so sending costs the same however many subscriptions other senders
// have. The table holds no reference on the objects it names: the commands
// and subscribers withdraw their entries in their destructors.
//
// Storage: the subscriptions sit in one array of records, each threaded on
// two chains in subscription order, its sender's and its subscriber's, whose
// ends the objects themselves carry (ZELSubscriptionChain); a flat hash map
// finds a record by id. A withdrawn record's place joins a list of free
// places that the next subscriptions take, newest first, so withdrawing
// touches only the records and objects of that subscription: a dialog that
// closes widget after widget does not reach into the memory of the widgets
// still open. Adding or withdrawing allocates nothing, except when an array
// grows; as standard containers do, the arrays keep the size they grew to.

#include "Command/ZELCommand.h"
#include "Command/ZELEventSubscriber.h"
#include "Command/ZELSubscriptionChain.h"
#include "System/ZELFlatHashMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZELSubscription {
  int Id = 0;
  ZELCommand* Sender = nullptr;
  ZELNotification* Notification = nullptr;
  ZELEventSubscriber* Subscriber = nullptr;
  ZELEventSubscriber::ZELCallbackMethod Method = nullptr;
  void* Data = nullptr;
};

class ZELSubscriptionTable {
public:
  // The one table of the process. It is never destroyed, so commands that
  // outlive static destruction can still withdraw their entries.
  static ZELSubscriptionTable& Get();

  // The new subscription's id, or 0 when there is no memory for it.
  int Add(ZELCommand* sender, ZELNotification* notification, ZELEventSubscriber* subscriber,
          ZELEventSubscriber::ZELCallbackMethod method, void* data);
  // Valid until the next Add or Remove.
  [[nodiscard]] const ZELSubscription* Find(int id) const;
  void Remove(int id);
  void RemoveAllOfSender(ZELCommand* sender);
  void RemoveAllOfSubscriber(ZELEventSubscriber* subscriber);

  // The ids, in subscription order, of what `subscriber` subscribed for
  // (`sender`, `notification`).
  [[nodiscard]] std::vector<int> Match(const ZELCommand* sender,
                                       const ZELNotification* notification,
                                       const ZELEventSubscriber* subscriber) const;

  [[nodiscard]] std::size_t GetCount() const { return SlotOfId.GetCount(); } // one id a live record
  [[nodiscard]] static std::size_t GetCountOfSender(const ZELCommand* sender) {
    return sender->SentSubscriptions.Count;
  }
  [[nodiscard]] static std::size_t GetCountOfSubscriber(const ZELEventSubscriber* subscriber) {
    return subscriber->HeldSubscriptions.Count;
  }

private:
  static constexpr std::uint32_t None = ZELSubscriptionChain::None;

  // Links of one chain through the records.
  struct Links {
    std::uint32_t Previous = None;
    std::uint32_t Next = None;
  };
  struct Record {
    ZELSubscription Subscription;
    Links OfSender;
    Links OfSubscriber;
  };

  // Appends record `at` to `chain`, through the links `links` of the records.
  void Append(ZELSubscriptionChain& chain, Links Record::*links, std::uint32_t at);
  void Unlink(ZELSubscriptionChain& chain, Links Record::*links, std::uint32_t at);
  // A place for a new record: a free one, or one more at the end.
  [[nodiscard]] std::uint32_t TakePlace();
  // The ids of `chain`, in order.
  [[nodiscard]] std::vector<int> IdsOf(const ZELSubscriptionChain& chain,
                                       Links Record::*links) const;

  int LastId = 0;              // ids only grow, so none is ever handed out twice
  std::vector<Record> Records; // a free place has Id 0; OfSender.Next links the free places
  std::uint32_t FirstFree = None;
  ZELFlatHashMap<int, std::uint32_t> SlotOfId;
};
