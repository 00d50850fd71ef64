// A process that uses statpost and ends without shutting it down: its exit handlers stop the
// library's threads before the libraries those threads use are torn down.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "MachineId.h"
#include "kernel/TextConversion.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "vpcommon/VPCoder.h"

namespace fs = std::filesystem;
using ks_testing::ChildProcess;

namespace {

constexpr auto kHelperTime = std::chrono::seconds(30);  // a run takes a fraction of a second

std::string Helper() { return (ks_testing::BinDir() / "statpost_helper").string(); }

std::string Outcome(const std::optional<ChildProcess::Exit>& end) {
  if (!end) return "hung";
  if (end->exited()) return "exit " + std::to_string(end->code());
  return "signal " + std::to_string(WTERMSIG(end->status));
}

class StatpostExitTest : public ::testing::Test {
 protected:
  statpost_test::StatpostEnvironment m_environment;
};

}  // namespace

// Each run returns from main while the machine-id thread is still setting up the crypto library.
// With the library's clean-up at exit running first, about half of such runs crashed or hung. The
// runs of a batch share one deadline, after which a run that has not ended is killed.
TEST_F(StatpostExitTest, ProcessesThatReturnRightAfterStartUpEndCleanly) {
  constexpr int kRuns = 24;
  constexpr int kAtOnce = 4;
  std::vector<std::string> failures;
  for (int first = 0; first < kRuns; first += kAtOnce) {
    std::vector<ChildProcess> runs;
    for (int run = first; run < first + kAtOnce; ++run) {
      runs.emplace_back(Helper(), std::vector<std::string> {"startexit"});
    }
    const auto deadline = std::chrono::steady_clock::now() + kHelperTime;
    for (ChildProcess& run : runs) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const std::string outcome = Outcome(run.wait(std::max(left, std::chrono::milliseconds(0))));
      if (outcome != "exit 0") failures.push_back(outcome);
      run.kill();  // one that hung; one that ended is already reaped
    }
  }
  EXPECT_EQ(failures, std::vector<std::string> {});
}

// The machine-id thread is held reading the adapter's address (a FIFO) until the exit handlers have
// begun; only then does it digest the address and cache the id in the registry, while the report
// object's destructor waits for it. The registry and the crypto library, which the helper's main
// also uses, must still be there.
TEST_F(StatpostExitTest, TheMachineIdThreadFinishesItsWorkDuringExit) {
  const fs::path home = m_environment.home().path();
  const fs::path adapter = home / "net" / "eth0";
  fs::create_directories(adapter);
  fs::create_directory_symlink(home, adapter / "device");
  ASSERT_EQ(mkfifo((adapter / "address").c_str(), 0600), 0);
  m_environment.home().setEnv("WINPORT_SYSFS_NET", (home / "net").string());

  ChildProcess helper(Helper(), {"startexit", "digest"});
  ASSERT_EQ(helper.readLine(kHelperTime), "exiting");
  // The read held at the FIFO gets the address through it; every later read (the thread reads it
  // more than once) finds a plain file in its place. A FIFO answered again for each read could hand
  // a later read the end of an earlier read's answer, and so nothing.
  const std::string address = "8c:16:45:aa:bb:cc\n";
  const int held = open((adapter / "address").c_str(), O_RDWR | O_CLOEXEC);  // the reader's open returns
  ASSERT_GE(held, 0);
  std::ofstream(home / "address") << address;
  fs::rename(home / "address", adapter / "address");
  EXPECT_EQ(write(held, address.data(), address.size()), static_cast<ssize_t>(address.size()));
  const std::optional<ChildProcess::Exit> end = helper.wait(kHelperTime);
  close(held);
  EXPECT_EQ(Outcome(end), "exit 0");
  EXPECT_EQ(vp::tally::MachineId::ReadCache(), winport::Utf8ToUtf16(vp::VPCoder::encode_to_md5("8C1645AABBCC")));
}
