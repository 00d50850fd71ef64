#pragma once
// The console report of a benchmark run that also keeps each benchmark's processor time per
// iteration, for the ratios a benchmark prints at its end (the machine may be shared, which
// stretches real time but not processor time).

#include "BenchGoal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ks_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) times[run.run_name.function_name] = run.cpu_accumulated_time / run.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration; 0 when the benchmark did not run.
  double time(const std::string& name) const {
    const auto found = times.find(name);
    return found != times.end() ? found->second : 0.0;
  }

  // One line: both times, their ratio and whether it meets the goal (at most `goal`), checked
  // through CheckGoal; nothing when either is missing.
  void printRatio(const char* what, const char* ours, const char* theirs, double goal) const {
    const auto mine = times.find(ours);
    const auto plain = times.find(theirs);
    if (mine == times.end() || plain == times.end()) return;
    const double ratio = mine->second / plain->second;
    std::printf("%-44s %9.1f us vs %9.1f us (CPU)   ratio %.2f (%s)\n", what, mine->second * 1e6,
                plain->second * 1e6, ratio, CheckGoal(what, ratio, Bound::AtMost, goal).c_str());
  }

  std::map<std::string, double> times;
};

}  // namespace ks_bench
