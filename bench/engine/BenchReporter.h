#pragma once
// A console reporter that also keeps each benchmark's processor time per iteration, so that a
// benchmark program can print the ratios against its baselines at the end (the machine may be
// shared, which stretches real time but not processor time).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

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

  std::map<std::string, double> times;
};
