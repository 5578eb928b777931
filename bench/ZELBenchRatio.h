#pragma once
// Benchmarks that compare two measurements of one binary: a console reporter
// that also remembers each run's time per iteration, and a main that prints,
// after the runs, the ratio of each named pair against its target.
//
//   ZEL_BENCHMARK_RATIO_MAIN({"hit / bare", "BM_Hit", "BM_Bare", 3.0, ZELRatioTarget::AtMost})

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

enum class ZELRatioTarget { AtMost, AtLeast };

struct ZELBenchRatio {
  const char* Name;
  const char* Numerator; // benchmark run name, e.g. "BM_Hit" or "BM_Build/1000"
  const char* Denominator;
  double Target;
  ZELRatioTarget Kind;
};

class ZELRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        Seconds[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints every ratio; returns the number of targets missed.
  int PrintRatios(const std::vector<ZELBenchRatio>& ratios) const {
    int missed = 0;
    for (const ZELBenchRatio& ratio : ratios) {
      const auto numerator = Seconds.find(ratio.Numerator);
      const auto denominator = Seconds.find(ratio.Denominator);
      if (numerator == Seconds.end() || denominator == Seconds.end() || denominator->second <= 0) {
        continue; // filtered out
      }
      const double value = numerator->second / denominator->second;
      const bool met =
          ratio.Kind == ZELRatioTarget::AtMost ? value <= ratio.Target : value >= ratio.Target;
      missed += met ? 0 : 1;
      std::printf("ratio %-44s %10.3f  (target %s %.2f: %s)\n", ratio.Name, value,
                  ratio.Kind == ZELRatioTarget::AtMost ? "at most" : "at least", ratio.Target,
                  met ? "met" : "MISSED");
    }
    return missed;
  }

private:
  std::map<std::string, double> Seconds; // real time per iteration
};

#define ZEL_BENCHMARK_RATIO_MAIN(...)                                                              \
  int main(int argc, char** argv) {                                                                \
    benchmark::Initialize(&argc, argv);                                                            \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {                                      \
      return 1;                                                                                    \
    }                                                                                              \
    ZELRatioReporter reporter;                                                                     \
    benchmark::RunSpecifiedBenchmarks(&reporter);                                                  \
    reporter.PrintRatios({__VA_ARGS__});                                                           \
    benchmark::Shutdown();                                                                         \
    return 0;                                                                                      \
  }
