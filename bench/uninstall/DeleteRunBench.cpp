// The removal with its progress window ("-delete", offscreen) against the silent removal
// ("-silencedelete") of identical generated trees of 100,000 files in 1,000 folders, no sibling
// programs. The silent run is timed to its end; the run with the window to the moment its window
// has taken every report and shows the end state (its log line "Clean finish, stop timer."), after
// which it is ended. Prints both times and their ratio for a few rounds, and checks the median ratio
// against the goal (at most 3).
//
//   uninstall_delete_run_bench [rounds]     (the uninstaller is taken from beside this program)
//
// Everything happens in a fresh temporary folder that serves as HOME, so the uninstaller's log and
// folders stay out of the real user's home.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchGoal.h"
#include "RemovalTree.h"
#include "base/ScopedFd.h"

namespace {

namespace fs = std::filesystem;

constexpr removal_bench::TreeShape kShape{100, 9, 100};  // 1,000 folders, 100,000 files
constexpr std::chrono::minutes kRunDeadline { 10 };
constexpr std::chrono::milliseconds kLogPoll { 5 };
constexpr double kGoal = 3.0;

// The log's end line in UTF-16LE, as the setup log writes it.
std::string EndLine() {
  std::string bytes;
  for (const char c : std::string("] Clean finish, stop timer.\r\n")) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Whether the log has the end line; reads only what was added since the last look (the log is
// restarted by a run that finds it over 1 MiB: then from its start again).
class LogWatch {
 public:
  explicit LogWatch(fs::path file) : m_file(std::move(file)) {}

  bool ended() {
    if (!m_fd) m_fd.reset(open(m_file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_fd) return false;
    if (lseek(m_fd.get(), 0, SEEK_END) < m_offset) m_offset = 0, m_tail.clear();
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = pread(m_fd.get(), buffer, sizeof buffer, m_offset)) > 0) {
      m_offset += got;
      m_tail.append(buffer, static_cast<std::size_t>(got));
      if (m_tail.find(m_end) != std::string::npos) return true;
      if (m_tail.size() > m_end.size()) m_tail.erase(0, m_tail.size() - m_end.size());
    }
    return false;
  }

 private:
  fs::path m_file;
  winport::ScopedFd m_fd;
  off_t m_offset = 0;
  std::string m_tail;
  const std::string m_end = EndLine();
};

// The run with the window until it shows the end state; milliseconds, -1 on failure.
double TimeRunWithWindow(const fs::path& uninstall, const fs::path& install, const fs::path& log) {
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  options.environment = {"QT_QPA_PLATFORM=offscreen"};
  const auto start = std::chrono::steady_clock::now();
  ks_testing::ChildProcess run("/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/null 2>&1", uninstall.string(), "-delete",
                                           "-path", install.string()},
                               options);
  LogWatch watch(log);
  while (!watch.ended()) {
    if (std::chrono::steady_clock::now() - start > kRunDeadline || run.wait(std::chrono::milliseconds(0))) return -1;
    std::this_thread::sleep_for(kLogPoll);
  }
  const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.kill();
  run.wait(std::chrono::seconds(30));
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path uninstall = removal_bench::Uninstaller();
  const fs::path sandbox = removal_bench::MakeSandbox();
  if (sandbox.empty()) return 1;
  const fs::path log = sandbox / ".local/share/kestrin/veyo/setup/unistV2.log";

  std::printf("removal with its window vs silent removal: %d files in %d folders, %d rounds\n", kShape.fileCount(),
              kShape.folderCount(), rounds);
  const removal_bench::TimedRemoval window{"with the window",
                                           [&](const fs::path& tree) { return TimeRunWithWindow(uninstall, tree, log); }};
  const removal_bench::TimedRemoval silent = removal_bench::SilentRemoval("silent", uninstall, kRunDeadline);
  const std::optional<removal_bench::Medians> medians = removal_bench::RunRounds(sandbox, rounds, kShape, window, silent);
  fs::remove_all(sandbox);
  if (!medians) return 1;
  const double ratio = medians->ours / medians->theirs;
  const std::string verdict =
      ks_bench::CheckGoal("-delete run / silent run, 100,000 files", ratio, ks_bench::Bound::AtMost, kGoal);
  std::printf("median: with the window %.1f ms, silent %.1f ms, ratio %.2f (%s)\n", medians->ours, medians->theirs, ratio,
              verdict.c_str());
  return 0;
}
