// What keyframe widgets cost the dialog as their number grows: construction
// and destruction per widget for 1,000 and 10,000 widgets on one father, and
// one click dispatched in a process holding 10 or 10,000 widgets.

#include "ZELBenchRatio.h"

#include "Command/ZELCommand.h"
#include "Command/ZELNotification.h"
#include "System/ZELString.h"
#include "Vid/ZELVidPointer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <string>
#include <vector>

namespace {

// A dialog that counts the presses its widgets report.
class CountingDialog : public ZELCommand {
public:
  CountingDialog() : ZELCommand(nullptr, ZELString("Dialog")) {}
  void Listen(ZELCamAnimationThumbnailSnapshot* widget) {
    AddAnalyseNotificationCB(widget, widget->GetPushBActivateNotification(),
                             &CountingDialog::PressCB, nullptr);
  }
  long Presses = 0;

private:
  void PressCB(ZELCommand* /*sender*/, ZELNotification* /*notification*/, void* /*data*/) {
    ++Presses;
  }
};

std::vector<ZELCamAnimationThumbnailSnapshot*> MakeWidgets(CountingDialog* dialog, long count) {
  std::vector<ZELCamAnimationThumbnailSnapshot*> widgets;
  widgets.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    const std::string name = "Keyframe" + std::to_string(i);
    auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog, ZELString(name.c_str()), 1, 1);
    dialog->Listen(widget);
    widgets.push_back(widget);
  }
  return widgets;
}

// Each iteration makes and destroys 10,000 widgets, in dialogs of 1,000 or
// of 10,000, so the two times compare the cost per widget directly. One
// untimed round first lets the process grow to its working size once, so the
// measured rounds show the steady cost rather than the first touch of fresh
// memory.
void MakeAndDestroy(long count, long rounds) {
  for (long round = 0; round < rounds; ++round) {
    auto* dialog = new CountingDialog();
    benchmark::DoNotOptimize(MakeWidgets(dialog, count));
    dialog->Release(); // the dialog takes its widgets with it
  }
}

void BM_ConstructAndDestroyPerWidget(benchmark::State& state) {
  const long count = state.range(0);
  const long rounds = 10000 / count;
  MakeAndDestroy(count, 1);
  for (auto _ : state) {
    MakeAndDestroy(count, rounds);
  }
}
BENCHMARK(BM_ConstructAndDestroyPerWidget)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ClickDispatch(benchmark::State& state) {
  auto* dialog = new CountingDialog();
  const std::vector<ZELCamAnimationThumbnailSnapshot*> widgets =
      MakeWidgets(dialog, state.range(0));
  {
    ZELVidPointer pointer(widgets[widgets.size() / 2]);
    pointer.MoveTo(80, 45);
    for (auto _ : state) {
      pointer.Click();
    }
    pointer.MoveTo(-1, -1);
  }
  state.counters["presses"] = static_cast<double>(dialog->Presses);
  dialog->Release();
}
BENCHMARK(BM_ClickDispatch)->Arg(10)->Arg(10000);

} // namespace

// Per widget, 10,000 cost more than 1,000 by memory traffic alone: some
// 9 KB a widget (BenchZELCamAnimationThumbnailSnapshotMemory) make 1,000
// widgets fit in the last-level cache and 10,000 go far past it, so the
// target allows that traffic and would still catch work that grows with the
// number of widgets (twice as long per widget for ten times as many).
ZEL_BENCHMARK_RATIO_MAIN(ZELBenchRatio{"per widget, 10000 / 1000",
                                       "BM_ConstructAndDestroyPerWidget/10000/iterations:3",
                                       "BM_ConstructAndDestroyPerWidget/1000/iterations:3", 2.0,
                                       ZELRatioTarget::AtMost},
                         ZELBenchRatio{"click, 10000 widgets / 10", "BM_ClickDispatch/10000",
                                       "BM_ClickDispatch/10", 1.5, ZELRatioTarget::AtMost})
