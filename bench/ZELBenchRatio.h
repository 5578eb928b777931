#pragma once
// Benchmarks that compare two measurements of one binary: a console reporter
// that also remembers each run's time per iteration and its counters, and a
// main that prints, after the runs, the ratio of each named pair against its
// target. A measurement is a run's name for its time ("BM_Hit",
// "BM_Build/1000") or the run's name, a colon and a counter for that counter
// ("BM_Memory/1000:bytes"); without a denominator the numerator itself is
// held against the target.
//
//   ZEL_BENCHMARK_RATIO_MAIN({"hit / bare", "BM_Hit", "BM_Bare", 3.0, ZELRatioTarget::AtMost},
//                            {"bytes", "BM_Memory:bytes", nullptr, 4096, ZELRatioTarget::AtMost})

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

enum class ZELRatioTarget { AtMost, AtLeast };

struct ZELBenchRatio {
  const char* Name;
  const char* Numerator;   // "BM_Hit", "BM_Build/1000" or "BM_Memory/1000:bytes"
  const char* Denominator; // likewise, or null: the numerator alone
  double Target;
  ZELRatioTarget Kind;
};

class ZELRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        Values[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [counter, value] : run.counters) {
          Values[run.benchmark_name() + ":" + counter] = value.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints every ratio; returns the number of targets missed.
  int PrintRatios(const std::vector<ZELBenchRatio>& ratios) const {
    int missed = 0;
    for (const ZELBenchRatio& ratio : ratios) {
      const auto numerator = Values.find(ratio.Numerator);
      if (numerator == Values.end()) {
        continue; // filtered out
      }
      double value = numerator->second;
      if (ratio.Denominator != nullptr) {
        const auto denominator = Values.find(ratio.Denominator);
        if (denominator == Values.end() || denominator->second <= 0) {
          continue;
        }
        value /= denominator->second;
      }
      const bool met =
          ratio.Kind == ZELRatioTarget::AtMost ? value <= ratio.Target : value >= ratio.Target;
      missed += met ? 0 : 1;
      std::printf("ratio %-48s %10.3f  (target %s %.2f: %s)\n", ratio.Name, value,
                  ratio.Kind == ZELRatioTarget::AtMost ? "at most" : "at least", ratio.Target,
                  met ? "met" : "MISSED");
    }
    return missed;
  }

private:
  std::map<std::string, double> Values; // real seconds per iteration, and counters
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
