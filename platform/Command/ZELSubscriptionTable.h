#pragma once
// The process-wide table of notification subscriptions, private to the
// Command framework. Subscriptions are found by id and, for dispatch, by
// sender, so sending costs the same however many subscriptions other senders
// have. The table holds no reference on the objects it names: the commands
// and subscribers withdraw their entries in their destructors.

#include "Command/ZELEventSubscriber.h"

#include <cstddef>
#include <set>
#include <unordered_map>
#include <unordered_set>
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

  int Add(ZELCommand* sender, ZELNotification* notification, ZELEventSubscriber* subscriber,
          ZELEventSubscriber::ZELCallbackMethod method, void* data);
  [[nodiscard]] const ZELSubscription* Find(int id) const;
  void Remove(int id);
  void RemoveAllOfSender(const ZELCommand* sender);
  void RemoveAllOfSubscriber(const ZELEventSubscriber* subscriber);

  // The ids, in subscription order, of what `subscriber` subscribed for
  // (`sender`, `notification`).
  [[nodiscard]] std::vector<int> Match(const ZELCommand* sender,
                                       const ZELNotification* notification,
                                       const ZELEventSubscriber* subscriber) const;

  [[nodiscard]] std::size_t GetCount() const { return ById.size(); }
  [[nodiscard]] std::size_t GetCountOfSender(const ZELCommand* sender) const;
  [[nodiscard]] std::size_t GetCountOfSubscriber(const ZELEventSubscriber* subscriber) const;

private:
  int LastId = 0; // ids only grow, so none is ever handed out twice
  std::unordered_map<int, ZELSubscription> ById;
  // Ordered by id, which is the subscription order dispatch follows.
  std::unordered_map<const ZELCommand*, std::set<int>> BySender;
  std::unordered_map<const ZELEventSubscriber*, std::unordered_set<int>> BySubscriber;
};
