#pragma once
// How a benchmark states a goal: each ratio is checked against its goal here, which gives the
// console its verdict ("goal <= 1.5: met") and, when KS_BENCH_GOALS names a file, appends one
// tab-separated record to it for tools/bench's table: what, ratio, "<=" or ">=", goal, "met" or
// "missed".

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ks_bench {

enum class Bound { AtMost, AtLeast };

// The verdict for the console line, without brackets.
inline std::string CheckGoal(const char* what, double ratio, Bound bound, double goal) {
  const bool met = bound == Bound::AtMost ? ratio <= goal : ratio >= goal;
  const char* relation = bound == Bound::AtMost ? "<=" : ">=";
  char verdict[64];
  std::snprintf(verdict, sizeof verdict, "goal %s %g: %s", relation, goal, met ? "met" : "missed");
  if (const char* path = std::getenv("KS_BENCH_GOALS"); path != nullptr && *path != '\0') {
    if (std::FILE* records = std::fopen(path, "a")) {
      std::fprintf(records, "%s\t%.3f\t%s\t%g\t%s\n", what, ratio, relation, goal, met ? "met" : "missed");
      std::fclose(records);
    } else {
      std::perror(path);
    }
  }
  return verdict;
}

}  // namespace ks_bench
