// The plain batch every bench of a reader is held to: copies of the sample
// CT-e inside a list, up to the size cap; and what such a bench prints
// after its runs: each case's median time and peak memory ("peak_MiB"
// counter) beside the plain 64 MiB batch's (the case "BM_PlainBatch64MiB"),
// the target being that none passes it. A case named after the plain batch
// and more is the same batch in another form, shown for what that form
// costs, not held to it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// `cte` (a CT-e from its "<CTe " on) and copies of it up to `size` bytes,
// inside a list, each with an Id of its own (its last ten digits counted).
inline std::string PlainBatch(const std::string& cte, size_t size) {
  std::string copy = cte;
  const size_t id = copy.find("Id=\"CTe") + 7;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lote>";
  for (int n = 0; out.size() + copy.size() < size; ++n) {
    char number[11];
    std::snprintf(number, sizeof number, "%010d", n);
    out += copy.replace(id + 34, 10, number);
  }
  return out + "</lote>";
}

class PlainBatchReporter : public benchmark::ConsoleReporter {
 public:
  struct Median {
    double ms = 0, peakMiB = 0;
  };
  std::map<std::string, Median> medians;

  void ReportRuns(const std::vector<Run>& report) override {
    ConsoleReporter::ReportRuns(report);
    for (const Run& r : report) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      Median& m = medians[r.run_name.function_name];
      m.ms = r.GetAdjustedRealTime();
      auto peak = r.counters.find("peak_MiB");
      if (peak != r.counters.end()) m.peakMiB = peak->second;
    }
  }
};

// Runs the cases named on the command line and prints each one's ratios to
// the plain batch's; nothing where the plain batch did not run. A case is
// within when its time and its peak are at most the plain batch's times the
// factors.
inline int RunBesidePlainBatch(int argc, char** argv, double timeFactor = 1, double memoryFactor = 1) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PlainBatchReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto plain = reporter.medians.find("BM_PlainBatch64MiB");
  std::printf("\n");
  for (const auto& [name, m] : reporter.medians) {
    if (plain == reporter.medians.end() || plain->second.ms <= 0 || plain->second.peakMiB <= 0) break;
    const double time = m.ms / plain->second.ms, memory = m.peakMiB / plain->second.peakMiB;
    const bool sameBatch = name != plain->first && name.rfind(plain->first, 0) == 0;
    const std::string held = timeFactor == 1 && memoryFactor == 1
                                 ? std::string("the plain 64 MiB batch's")
                                 : "the plain 64 MiB batch's x" + std::to_string(timeFactor).substr(0, 4) +
                                       " in time, x" + std::to_string(memoryFactor).substr(0, 4) + " in memory";
    std::printf("%-42s %8.0f ms %5.2fx  %6.0f MiB %5.2fx  %s: %s\n", name.c_str(), m.ms, time, m.peakMiB, memory,
                held.c_str(),
                sameBatch                                            ? "the same batch in another form"
                : time <= timeFactor && memory <= memoryFactor ? "within"
                                                                     : "NOT within");
  }
  benchmark::Shutdown();
  return 0;
}

// The same, the cases' runs taken in turns, so that each meets the same load
// of the machine. Flags on the command line come after, and win.
inline int RunInTurnsBesidePlainBatch(int argc, char** argv, double timeFactor = 1, double memoryFactor = 1) {
  static char inTurns[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{argv[0], inTurns};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return RunBesidePlainBatch(static_cast<int>(args.size()) - 1, args.data(), timeFactor, memoryFactor);
}

}  // namespace bench
