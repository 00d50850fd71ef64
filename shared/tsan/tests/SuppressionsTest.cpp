// tools/tsan.supp silences what libraries built without ThreadSanitizer report. No line of it may
// hide a race of ours: each race planted where Qt runs our code (ks_tsan_planted_races) must still
// be reported through it.

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ks_testing::ChildProcess;

constexpr std::chrono::seconds kDeadline { 120 };
// ThreadSanitizer's exit code for a run that reported.
constexpr int kReportedExitCode = 66;

struct PlantedRace {
  const char* mode;
  // The functions of the two racing accesses, each named in the report.
  const char* first;
  const char* second;
};

const std::vector<PlantedRace> kPlantedRaces = {
    {"timer-slot", "TimerSlotWrites", "PlainThreadWrites"},
    {"queued-call", "QueuedSlotWrites", "PosterWrites"},
    {"thread-from-slot", "StartedThreadWrites", "StarterSlotWrites"},
    {"descriptor", "WriteDescriptor", "CloseDescriptor"},
};

struct PlantedRun {
  int exitCode;
  std::string output;
};

PlantedRun RunPlanted(const PlantedRace& race, const std::filesystem::path& suppressions) {
  ChildProcess::Options options;
  options.environment = {"TSAN_OPTIONS=suppressions=" + suppressions.string() + ":log_path=stdout:exitcode=" +
                         std::to_string(kReportedExitCode)};
  ChildProcess child((ks_testing::BinDir() / "ks_tsan_planted_races").string(), {race.mode}, options);
  PlantedRun run;
  run.output = child.readToEnd(kDeadline).value_or("(output still open at the deadline)");
  run.exitCode = child.exitCode(kDeadline);
  return run;
}

// The data-race reports of a run, each from its warning line to its closing rule.
std::vector<std::string> DataRaceReports(const std::string& output) {
  const std::string warning = "WARNING: ThreadSanitizer: data race";
  const std::string rule = "\n==================";
  std::vector<std::string> reports;
  for (size_t start = output.find(warning); start != std::string::npos; start = output.find(warning, start + 1)) {
    const size_t end = output.find(rule, start);
    reports.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return reports;
}

bool ReportsTheRace(const PlantedRun& run, const PlantedRace& race) {
  for (const std::string& report : DataRaceReports(run.output)) {
    if (report.find(race.first) != std::string::npos && report.find(race.second) != std::string::npos) return true;
  }
  return false;
}

TEST(TsanSuppressions, EveryPlantedRaceOfOursIsStillReported) {
  for (const PlantedRace& race : kPlantedRaces) {
    SCOPED_TRACE(race.mode);
    const PlantedRun run = RunPlanted(race, KS_TSAN_SUPPRESSIONS);
    EXPECT_NE(run.output.find("ran to its end with 0"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, kReportedExitCode) << run.output;
    EXPECT_TRUE(ReportsTheRace(run, race)) << run.output;
  }
}

// The planted races reach the report through Qt's frames (the caller of a slot), so that the test
// above finds a line that matches Qt too broadly; here one such line is added to a copy.
TEST(TsanSuppressions, ALineThatMatchesQtBroadlyHidesEveryPlantedRace) {
  ks_testing::TempHome home;
  const std::filesystem::path broad = home.path() / "broad.supp";
  {
    std::ifstream original(KS_TSAN_SUPPRESSIONS);
    std::ofstream copy(broad);
    copy << original.rdbuf() << "race:libQt5Core.so\n";
  }
  for (const PlantedRace& race : kPlantedRaces) {
    SCOPED_TRACE(race.mode);
    const PlantedRun run = RunPlanted(race, broad);
    EXPECT_NE(run.output.find("ran to its end with 0"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(DataRaceReports(run.output).empty()) << run.output;
  }
}

}  // namespace
