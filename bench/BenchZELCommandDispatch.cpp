// Cost of one SendNotification against the number of subscriptions that
// other senders hold in the process. Subscriptions are found by sender, so
// the cost should stay flat from an empty process to a hundred thousand
// unrelated subscriptions.

#include "ZELBenchRatio.h"

#include "Command/ZELCommand.h"
#include "Command/ZELNotification.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CountingReceiver : public ZELCommand {
public:
  CountingReceiver() : ZELCommand(nullptr, ZELString("Receiver")) {}
  void CountCB(ZELCommand* /*sender*/, ZELNotification* /*notification*/, void* /*data*/) {
    ++Count;
  }
  long Count = 0;
};

void BM_Dispatch(benchmark::State& state) {
  auto* note = new ZELNotification(ZELString("Click"));
  auto* receiver = new CountingReceiver;
  auto* sender = new ZELCommand(nullptr, ZELString("Sender"));
  // The sender's own three subscriptions, as a button's.
  for (int i = 0; i < 3; ++i) {
    receiver->AddAnalyseNotificationCB(sender, note, &CountingReceiver::CountCB, nullptr);
  }
  // Background: many other senders, ten subscriptions each, to the same receiver.
  std::vector<ZELCommand*> others;
  const auto background = static_cast<int>(state.range(0));
  for (int i = 0; i < background / 10; ++i) {
    auto* other = new ZELCommand(nullptr, ZELString("Other"));
    for (int j = 0; j < 10; ++j) {
      receiver->AddAnalyseNotificationCB(other, note, &CountingReceiver::CountCB, nullptr);
    }
    others.push_back(other);
  }
  for (auto _ : state) {
    sender->SendNotification(receiver, note);
  }
  benchmark::DoNotOptimize(receiver->Count);
  for (ZELCommand* other : others) {
    other->Destroy();
  }
  sender->Destroy();
  receiver->Destroy();
  note->Release();
}
BENCHMARK(BM_Dispatch)->Arg(0)->Arg(100000);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"dispatch, 100000 others / none", "BM_Dispatch/100000", "BM_Dispatch/0",
                          3.0, ZELRatioTarget::AtMost})
