#pragma once
// The base of everything that listens to notifications. A subscriber asks to
// have one of its methods called whenever a given sender sends a given
// notification to it; the framework answers with a positive id, unique in
// the process and never reused, that withdraws the subscription again.
// Subscriptions are held by the framework, not by the objects they name: a
// subscriber that goes away withdraws what it still has, and so does a
// command that goes away as a sender.
//
//   id = AddAnalyseNotificationCB(button, button->GetClickNotification(),
//                                 &ZELMyDialog::ApplyClickedCB, nullptr);
//   ...
//   RemoveAnalyseNotificationCB(id);

#include "Command/Forward.h"
#include "Command/ZELSubscriptionChain.h"
#include "System/ZELBaseUnknown.h"

#include <cstddef>
#include <type_traits>

class ZEL_PLATFORM_EXPORT ZELEventSubscriber : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELEventSubscriber)

public:
  using ZELCallbackMethod = void (ZELEventSubscriber::*)(ZELCommand* sender,
                                                         ZELNotification* notification, void* data);

  ZELEventSubscriber() = default;
  ZELEventSubscriber(const ZELEventSubscriber&) = delete;
  ZELEventSubscriber& operator=(const ZELEventSubscriber&) = delete;
  ~ZELEventSubscriber() override;

  // Calls (this->*method)(sender, notification, data) whenever `sender` sends
  // `notification` to this subscriber. Returns the subscription's id (> 0), or
  // 0 when something is missing (null sender, notification or method).
  int AddAnalyseNotificationCB(ZELCommand* sender, ZELNotification* notification,
                               ZELCallbackMethod method, void* data);
  // The same for a method of a derived class, as a class passes its own
  // (possibly private) member functions.
  template <class T>
  int AddAnalyseNotificationCB(ZELCommand* sender, ZELNotification* notification,
                               void (T::*method)(ZELCommand*, ZELNotification*, void*),
                               void* data) {
    static_assert(std::is_base_of_v<ZELEventSubscriber, T>,
                  "the method must belong to a subscriber class");
    return AddAnalyseNotificationCB(sender, notification, static_cast<ZELCallbackMethod>(method),
                                    data);
  }
  // Withdraws one subscription of this subscriber. An unknown id, an id
  // already withdrawn or one that belongs to another subscriber has no effect.
  void RemoveAnalyseNotificationCB(int id);

  // Inspection: the subscriptions this object holds as a subscriber, all
  // subscriptions in the process, and whether an id is still subscribed.
  [[nodiscard]] std::size_t GetSubscriptionCount() const;
  [[nodiscard]] static std::size_t GetProcessSubscriptionCount();
  [[nodiscard]] static bool IsSubscribed(int id);

private:
  friend class ZELSubscriptionTable;
  ZELSubscriptionChain HeldSubscriptions; // as the subscriber
};
