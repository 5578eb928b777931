// Subscriptions and dispatch: what runs, in which order, with which
// arguments, and what survives callbacks that withdraw subscriptions or
// destroy the commands taking part.

#include "support/ZELLiveObjectGuard.h"

#include "Command/ZELCommand.h"
#include "Command/ZELNotification.h"
#include "System/ZELRefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A command that records each callback as "tag:sender:notification:data"
// and may run an action inside the callback.
class Listener : public ZELCommand {
public:
  Listener(ZELCommand* father, const char* name, std::vector<std::string>& log)
      : ZELCommand(father, ZELString(name)), Log(log) {}

  // Has the signature a subscription's callback needs, so its address can be passed to
  // AddAnalyseNotificationCB. The three callbacks differ only in the tag they log, which is how a
  // test tells which subscription ran. Only the "first" tag leads to OnFirst.
  void FirstCB(ZELCommand* sender, ZELNotification* notification, void* data) {
    Record("first", sender, notification, data);
  }
  void SecondCB(ZELCommand* sender, ZELNotification* notification, void* data) {
    Record("second", sender, notification, data);
  }
  void ThirdCB(ZELCommand* sender, ZELNotification* notification, void* data) {
    Record("third", sender, notification, data);
  }

  std::function<void()> OnFirst; // run inside FirstCB, after recording

private:
  // Builds one log line from the callback's arguments. FirstCB called with a sender named "A", a
  // notification "N1" and DataA appends "first:A:N1:dataA".
  void Record(const char* tag, ZELCommand* sender, ZELNotification* notification, void* data) {
    std::string entry = tag;
    entry += ':';
    entry += sender->GetName().CastToCharPtr();
    entry += ':';
    entry += notification->GetName().CastToCharPtr();
    entry += ':';
    // The data must be null or point to NUL-terminated text, because it is read as a C string
    // here. Passing the address of some other object would read past it.
    entry += data != nullptr ? static_cast<const char*>(data) : "null";
    // Logged before the action runs, so the entry is there even when the action withdraws this
    // subscription or destroys one of the commands. No member is touched after the action returns.
    Log.push_back(entry);
    if (std::string(tag) == "first" && OnFirst) {
      OnFirst();
    }
  }

  // Held by reference: the tests declare their log ahead of the listeners that write to it, so it
  // is still there for as long as a callback can run.
  std::vector<std::string>& Log;
};

using Strings = std::vector<std::string>;

// Writable arrays rather than literals, because the data argument is a plain void* and a const
// char* does not convert to it.
char DataA[] = "dataA";
char DataB[] = "dataB";

struct DispatchRow {
  const char* Case;
  int Sender;       // 0: A, 1: B
  int Notification; // 0: N1, 1: N2
  int Receiver;     // 0: R1, 1: R2
  Strings Expected;
};

// Four subscriptions are spread over two senders, two notifications and two receivers. The rows
// then try seven of the eight combinations, so a dispatch that ignored the sender, the
// notification or the receiver would log an entry some row does not expect.
TEST(ZELEventSubscriber, DispatchRunsOnlyWhatTheReceiverSubscribedForThatSenderAndNotification) {
  // Declared first so that it is destroyed last, after the ZELRefPtr locals below have released
  // their objects. Moving it down would put it out of step with objects that are still held.
  ZELLiveObjectGuard guard;
  Strings log;
  // Adopt takes over the reference that the object is created with, so the smart pointer's release
  // is the one that ends it and no separate Release is needed.
  auto senderA = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("A")));
  auto senderB = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("B")));
  auto n1 = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N1")));
  auto n2 = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N2")));
  auto r1 = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R1", log));
  auto r2 = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R2", log));
  ZELCommand* senders[] = {senderA.Get(), senderB.Get()};
  ZELNotification* notifications[] = {n1.Get(), n2.Get()};
  Listener* receivers[] = {r1.Get(), r2.Get()};

  r1->AddAnalyseNotificationCB(senderA.Get(), n1.Get(), &Listener::FirstCB, DataA);
  // R1 gets a different method and data for each subscription. If the wrong one ran, the tag and
  // the data in the log would show which.
  r1->AddAnalyseNotificationCB(senderA.Get(), n2.Get(), &Listener::SecondCB, DataB);
  r1->AddAnalyseNotificationCB(senderB.Get(), n1.Get(), &Listener::ThirdCB, nullptr);
  r2->AddAnalyseNotificationCB(senderA.Get(), n1.Get(), &Listener::SecondCB, DataA);

  const DispatchRow rows[] = {
      {"A sends N1 to R1", 0, 0, 0, {"first:A:N1:dataA"}},
      {"A sends N1 to R2", 0, 0, 1, {"second:A:N1:dataA"}},
      {"A sends N2 to R1", 0, 1, 0, {"second:A:N2:dataB"}},
      {"B sends N1 to R1", 1, 0, 0, {"third:B:N1:null"}},
      {"B sends N2 to R1: nobody subscribed", 1, 1, 0, {}},
      {"A sends N2 to R2: R2 only wants N1", 0, 1, 1, {}},
      {"B sends N1 to R2: R2 only listens to A", 1, 0, 1, {}},
  };
  for (const DispatchRow& row : rows) {
    SCOPED_TRACE(row.Case);
    // The rows share one log, so each must start empty for the comparison to cover its own send
    // alone.
    log.clear();
    senders[row.Sender]->SendNotification(receivers[row.Receiver], notifications[row.Notification]);
    EXPECT_EQ(log, row.Expected);
  }
  // Missing receiver or notification: nothing runs.
  log.clear();
  senderA->SendNotification(nullptr, n1.Get());
  senderA->SendNotification(r1.Get(), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST(ZELEventSubscriber, CallbacksRunInSubscriptionOrderAndARemovedOneStops) {
  ZELLiveObjectGuard guard;
  Strings log;
  auto sender = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S")));
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
  // Subscribed third, first, second: the order of subscription counts, not the method.
  receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::ThirdCB, nullptr);
  // Only the id of the middle subscription is kept. Removing an entry with neighbours on both
  // sides shows that the order of the remaining two is not disturbed.
  const int middle =
      receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB, DataA);
  receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::SecondCB, DataB);

  sender->SendNotification(receiver.Get(), note.Get());
  EXPECT_EQ(log, (Strings{"third:S:N:null", "first:S:N:dataA", "second:S:N:dataB"}));

  log.clear();
  receiver->RemoveAnalyseNotificationCB(middle);
  sender->SendNotification(receiver.Get(), note.Get());
  EXPECT_EQ(log, (Strings{"third:S:N:null", "second:S:N:dataB"}));
  EXPECT_EQ(receiver->GetSubscriptionCount(), 2U);
}

// Ids must keep rising across three subscribers of 50 subscriptions each. In every round 25 are
// withdrawn by hand and the other 25 go with the subscriber, so an id reused after either kind of
// removal would fail the comparison in the next round.
TEST(ZELEventSubscriber, IdsArePositiveUniqueAndNeverReused) {
  ZELLiveObjectGuard guard;
  Strings log;
  auto sender = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S")));
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  std::set<int> seen;
  // Lives outside the loop so that a round is compared with the ones before it. Starting at 0 also
  // makes the first comparison demand a positive id.
  int highest = 0;
  for (int round = 0; round < 3; ++round) {
    // A fresh subscriber each round, destroyed with its subscriptions.
    auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
    std::vector<int> ids;
    for (int i = 0; i < 50; ++i) {
      ids.push_back(receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB,
                                                       nullptr));
    }
    for (const int id : ids) {
      EXPECT_GT(id, highest) << "an id was handed out again or out of order";
      EXPECT_TRUE(seen.insert(id).second);
      highest = id;
    }
    // Steps by two, so indexes 0, 2, up to 48 are withdrawn and the odd ones are left for the
    // subscriber's destruction.
    for (std::size_t i = 0; i < ids.size(); i += 2) {
      receiver->RemoveAnalyseNotificationCB(ids[i]);
    }
  }
  // Three rounds of 50 distinct ids.
  EXPECT_EQ(seen.size(), 150U);
}

// Withdrawn subscriptions leave room that later ones take over; whatever
// room a subscription gets, each sender's callbacks run in subscription order
// and the counts per sender, per subscriber and in the process stay right.
TEST(ZELEventSubscriber, OrderAndCountsSurviveWithdrawalsAndReusedRoom) {
  ZELLiveObjectGuard guard;
  Strings log;
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
  auto* first = new ZELCommand(nullptr, ZELString("S1")); // goes with Destroy below
  auto second = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S2")));
  ASSERT_NE(first, nullptr);
  // Counts are compared with this baseline rather than with zero, since the counter covers the
  // whole process and not just this test.
  const std::size_t processBefore = ZELEventSubscriber::GetProcessSubscriptionCount();
  using Method = void (Listener::*)(ZELCommand*, ZELNotification*, void*);
  const Method methods[] = {&Listener::FirstCB, &Listener::SecondCB, &Listener::ThirdCB};
  const char* const tags[] = {"first", "second", "third"};
  // Each sender's subscriptions in order, with the tag each one logs.
  std::vector<std::pair<int, std::string>> expected[2];
  ZELCommand* senders[] = {first, second.Get()};
  for (int round = 0; round < 4; ++round) {
    // Nine more per round, alternating senders and methods.
    for (int i = 0; i < 9; ++i) {
      // Adding the round switches which sender gets the larger share: round 0 gives the first
      // sender five and the second four, round 1 the reverse.
      const int which = (round + i) % 2;
      const int id =
          receiver->AddAnalyseNotificationCB(senders[which], note.Get(), methods[i % 3], nullptr);
      ASSERT_GT(id, 0);
      expected[which].emplace_back(id, tags[i % 3]);
    }
    // Withdraw every other one of the first sender's and the oldest of the
    // second's: their room goes to the next round.
    for (std::size_t i = 0; i < expected[0].size(); ++i) {
      // The id is read and withdrawn before the erase. The erase shifts the list down while the
      // index still advances, so one element is skipped each time: of five entries the original 0,
      // 2 and 4 go, and 1 and 3 stay.
      receiver->RemoveAnalyseNotificationCB(expected[0][i].first);
      expected[0].erase(expected[0].begin() + static_cast<std::ptrdiff_t>(i));
    }
    receiver->RemoveAnalyseNotificationCB(expected[1].front().first);
    expected[1].erase(expected[1].begin());
    // Dispatch follows the survivors' order.
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", sender " << which + 1);
      log.clear();
      senders[which]->SendNotification(receiver.Get(), note.Get());
      Strings wanted;
      // The wanted log is rebuilt from the surviving tags. After round 0 the first sender has
      // "third" and "first" left, so its log must be "third:S1:N:null" and then "first:S1:N:null".
      for (const auto& [id, tag] : expected[which]) {
        wanted.push_back(tag + ":S" + std::to_string(which + 1) + ":N:null");
      }
      EXPECT_EQ(log, wanted);
      EXPECT_EQ(senders[which]->GetSentSubscriptionCount(), expected[which].size());
    }
    EXPECT_EQ(receiver->GetSubscriptionCount(), expected[0].size() + expected[1].size());
    EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(),
              processBefore + expected[0].size() + expected[1].size());
  }
  // A sender going takes its own subscriptions and no other.
  const std::size_t ofSecond = expected[1].size();
  // The first sender still has four subscriptions here and the second fourteen, so the receiver
  // drops from eighteen to fourteen. The pointer in senders[0] is dangling from this point on.
  first->Destroy();
  EXPECT_EQ(receiver->GetSubscriptionCount(), ofSecond);
  EXPECT_EQ(second->GetSentSubscriptionCount(), ofSecond);
  // The sender goes before the receiver, so its fourteen subscriptions are withdrawn from the
  // sender's side while the receiver is still alive.
  second.Reset();
  receiver.Reset();
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), processBefore);
}

TEST(ZELEventSubscriber, RefusedSubscriptionsAndUnknownIds) {
  ZELLiveObjectGuard guard;
  Strings log;
  auto sender = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S")));
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
  auto other = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "O", log));
  const std::size_t before = ZELEventSubscriber::GetProcessSubscriptionCount();

  // A refused subscription answers 0, a value no accepted one gets because ids are positive. The
  // three refusals cover a missing sender, notification and method, and the process count shows
  // that none left anything behind.
  EXPECT_EQ(receiver->AddAnalyseNotificationCB(nullptr, note.Get(), &Listener::FirstCB, nullptr),
            0);
  EXPECT_EQ(receiver->AddAnalyseNotificationCB(sender.Get(), nullptr, &Listener::FirstCB, nullptr),
            0);
  EXPECT_EQ(receiver->AddAnalyseNotificationCB(
                sender.Get(), note.Get(), ZELEventSubscriber::ZELCallbackMethod{nullptr}, nullptr),
            0);
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), before);

  const int id =
      receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB, nullptr);
  const int otherId =
      other->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB, nullptr);
  // None of these may remove anything: 0 is the refusal value, -1 is negative, the third lies
  // beyond the newest id, and the last is a live id that belongs to another subscriber.
  for (const int unknown : {0, -1, otherId + 1000, otherId}) {
    receiver->RemoveAnalyseNotificationCB(unknown); // otherId: not this subscriber's
  }
  EXPECT_TRUE(ZELEventSubscriber::IsSubscribed(id));
  EXPECT_TRUE(ZELEventSubscriber::IsSubscribed(otherId));
  receiver->RemoveAnalyseNotificationCB(id);
  receiver->RemoveAnalyseNotificationCB(id); // a second time: no effect
  EXPECT_FALSE(ZELEventSubscriber::IsSubscribed(id));
  EXPECT_TRUE(ZELEventSubscriber::IsSubscribed(otherId));
  sender->SendNotification(other.Get(), note.Get());
  EXPECT_EQ(log, (Strings{"first:S:N:null"}));
}

struct RemovalRow {
  const char* Case;
  int Withdrawn; // index of the subscription the first callback withdraws
  Strings Expected;
};

// The first callback withdraws a subscription while the dispatch is still going through them.
// Withdrawing index 2 stops ThirdCB before its turn. Withdrawing index 0, the one now running,
// must not make the dispatch skip SecondCB or ThirdCB.
TEST(ZELEventSubscriber, CallbackWithdrawingSubscriptionsDuringDispatch) {
  const RemovalRow rows[] = {
      {"withdraws the later one: it does not run", 2, {"first:S:N:null", "second:S:N:null"}},
      {"withdraws itself: the rest still run",
       0,
       {"first:S:N:null", "second:S:N:null", "third:S:N:null"}},
  };
  for (const RemovalRow& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    Strings log;
    auto sender = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S")));
    auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
    auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
    int ids[3] = {
        receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB, nullptr),
        receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::SecondCB, nullptr),
        receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::ThirdCB, nullptr)};
    // A plain pointer, because the closure is stored in the receiver itself. A ZELRefPtr copied
    // into it would be a reference the receiver holds on itself, and its count could not reach
    // zero while the closure exists.
    Listener* self = receiver.Get();
    receiver->OnFirst = [self, &ids, &row] {
      self->RemoveAnalyseNotificationCB(ids[row.Withdrawn]);
    };
    sender->SendNotification(receiver.Get(), note.Get());
    EXPECT_EQ(log, row.Expected);
  }
}

TEST(ZELEventSubscriber, SubscriptionAddedDuringDispatchWaitsForTheNextSend) {
  ZELLiveObjectGuard guard;
  Strings log;
  auto sender = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("S")));
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  auto receiver = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "R", log));
  receiver->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::FirstCB, nullptr);
  Listener* self = receiver.Get();
  receiver->OnFirst = [self, &sender, &note] {
    self->AddAnalyseNotificationCB(sender.Get(), note.Get(), &Listener::SecondCB, nullptr);
    // Must stay the last statement: the assignment destroys the closure that is running, along
    // with its captures. Without it, each later send would add another SecondCB subscription.
    self->OnFirst = nullptr;
  };
  sender->SendNotification(receiver.Get(), note.Get());
  EXPECT_EQ(log, (Strings{"first:S:N:null"}));
  log.clear();
  sender->SendNotification(receiver.Get(), note.Get());
  EXPECT_EQ(log, (Strings{"first:S:N:null", "second:S:N:null"}));
}

TEST(ZELEventSubscriber, DestroyedSubscriberOrSenderWithdrawsItsSubscriptions) {
  ZELLiveObjectGuard guard;
  Strings log;
  const std::size_t before = ZELEventSubscriber::GetProcessSubscriptionCount();
  auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
  // Sender and receiver are plain pointers because Destroy drops their creation reference. A
  // ZELRefPtr that had adopted one of them would release it a second time.
  auto* sender = new ZELCommand(nullptr, ZELString("S"));
  auto* receiver = new Listener(nullptr, "R", log);
  auto keeper = ZELRefPtr<Listener>::Adopt(new Listener(nullptr, "K", log));
  const int fromReceiver =
      receiver->AddAnalyseNotificationCB(sender, note.Get(), &Listener::FirstCB, nullptr);
  const int fromKeeper =
      keeper->AddAnalyseNotificationCB(sender, note.Get(), &Listener::FirstCB, nullptr);
  // Both subscriptions name this sender, so its count goes from 2 to 1 when the receiver is
  // destroyed, and the keeper's one goes with the sender.
  EXPECT_EQ(sender->GetSentSubscriptionCount(), 2U);

  receiver->Destroy(); // never withdrew its subscription
  EXPECT_FALSE(ZELEventSubscriber::IsSubscribed(fromReceiver));
  EXPECT_TRUE(ZELEventSubscriber::IsSubscribed(fromKeeper));
  EXPECT_EQ(sender->GetSentSubscriptionCount(), 1U);

  sender->Destroy(); // the keeper's subscription names it as the sender
  EXPECT_FALSE(ZELEventSubscriber::IsSubscribed(fromKeeper));
  EXPECT_EQ(keeper->GetSubscriptionCount(), 0U);
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), before);
}

// Who the handler destroys while the notification is being delivered.
enum class Victim { Sender, Receiver, CommonFather };

struct DestroyRow {
  const char* Case;
  Victim Destroyed;
};

// Each row destroys a different command from inside FirstCB and counts live objects twice: in the
// handler and after the send has returned. The difference shows what was deleted at once and what
// was kept until the dispatch was over.
TEST(ZELEventSubscriber, HandlerDestroyingACommandDefersTheDeletionToTheEndOfTheDispatch) {
  const DestroyRow rows[] = {
      {"the sender", Victim::Sender},
      {"the receiver", Victim::Receiver},
      {"the father of both", Victim::CommonFather},
  };
  for (const DestroyRow& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    Strings log;
    auto note = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("N")));
    auto* father = new ZELCommand(nullptr, ZELString("F"));
    auto* sender = new ZELCommand(father, ZELString("S"));
    auto* receiver = new Listener(father, "R", log);
    receiver->AddAnalyseNotificationCB(sender, note.Get(), &Listener::FirstCB, nullptr);
    // A second subscription, so that the dispatch still has a callback ahead of it when the
    // handler destroys the victim.
    receiver->AddAnalyseNotificationCB(sender, note.Get(), &Listener::SecondCB, nullptr);
    const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
    // The start values of both results cannot match what is expected, so the test also fails if
    // the handler does not run at all.
    std::int64_t liveInHandler = 0;
    std::string senderNameAfterDestroy;
    receiver->OnFirst = [&] {
      ZELCommand* victim = row.Destroyed == Victim::Sender     ? sender
                           : row.Destroyed == Victim::Receiver ? static_cast<ZELCommand*>(receiver)
                                                               : father;
      victim->Destroy();
      // Still alive here: reading them is fine (ASan would catch a use after free).
      senderNameAfterDestroy = sender->GetName().CastToCharPtr();
      liveInHandler = ZELBaseUnknown::GetLiveObjectCount();
    };
    sender->SendNotification(receiver, note.Get());
    EXPECT_EQ(senderNameAfterDestroy, "S");
    // Sender and receiver outlive the handler; a father that is neither is
    // not part of the dispatch and goes at once, handing its children over.
    const std::int64_t goneAtOnce = row.Destroyed == Victim::CommonFather ? 1 : 0;
    EXPECT_EQ(liveInHandler, liveBefore - goneAtOnce) << "sender or receiver deleted too early";
    ASSERT_FALSE(log.empty());
    // Only the first entry is checked. Whether SecondCB still runs after the destruction is left
    // open here.
    EXPECT_EQ(log.front(), "first:S:N:null");
    // After the dispatch the destroyed part is gone.
    const std::int64_t gone = row.Destroyed == Victim::CommonFather ? 3 : 1;
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore - gone);
    // When the father was the victim it is already deleted and must not be read. In the other rows
    // it still owns the surviving child, and destroying it takes that child along.
    if (row.Destroyed != Victim::CommonFather) {
      EXPECT_EQ(father->GetChildCount(), 1);
      father->Destroy();
    }
  }
}

// A dialog, a widget in it and a button in the widget: the button tells the
// widget, the widget tells the dialog, and the dialog destroys the widget
// from inside its handler, two dispatches deep.
class ChainWidget : public ZELCommand {
public:
  ChainWidget(ZELCommand* father, ZELNotification* toFather)
      : ZELCommand(father, ZELString("Widget")), ToFather(toFather) {}
  void ButtonCB(ZELCommand* /*sender*/, ZELNotification* /*n*/, void* /*data*/) {
    // A widget that has been detached has no father left to tell, so the notification is dropped.
    if (ZELCommand* father = GetFather()) {
      // Starts the inner dispatch while the button's is still running. The father may destroy this
      // widget during the call, so nothing here touches a member afterwards.
      SendNotification(father, ToFather);
    }
  }
  // A borrowed pointer: whoever creates the widget must keep the notification alive for as long as
  // the widget can send it.
  ZELNotification* ToFather;
};

class ChainDialog : public ZELCommand {
public:
  ChainDialog() : ZELCommand(nullptr, ZELString("Dialog")) {}
  void WidgetCB(ZELCommand* sender, ZELNotification* /*n*/, void* /*data*/) {
    // The sender is the widget whose ButtonCB is still on the call stack. The counter that follows
    // belongs to the dialog, so it does not depend on the widget still being there.
    sender->Destroy();
    ++Handled;
  }
  int Handled = 0;
};

TEST(ZELEventSubscriber, DialogDestroyingTheWidgetTwoDispatchesDeep) {
  ZELLiveObjectGuard guard;
  auto toDialog = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("Pressed")));
  auto click = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("Click")));
  auto* dialog = new ChainDialog;
  auto* widget = new ChainWidget(dialog, toDialog.Get());
  auto* button = new ZELCommand(widget, ZELString("Button"));
  widget->AddAnalyseNotificationCB(button, click.Get(), &ChainWidget::ButtonCB, nullptr);
  dialog->AddAnalyseNotificationCB(widget, toDialog.Get(), &ChainDialog::WidgetCB, nullptr);
  const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
  const std::size_t subscriptionsBefore = ZELEventSubscriber::GetProcessSubscriptionCount();

  // Runs the whole chain: the button's click reaches ButtonCB, which sends to the dialog, whose
  // WidgetCB destroys the widget. The widget and button pointers must not be used once this
  // returns.
  button->SendNotification(widget, click.Get());

  EXPECT_EQ(dialog->Handled, 1);
  EXPECT_EQ(dialog->GetChildCount(), 0);
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore - 2); // widget and button
  // Both subscriptions involve the widget, one as the subscriber and one as the sender, so both go
  // with it.
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), subscriptionsBefore - 2);
  dialog->Destroy();
}

} // namespace
