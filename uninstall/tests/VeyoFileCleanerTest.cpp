/*
 * Tests VeyoFileCleaner against a sandboxed installation folder. Each test builds its own
 * UninstallSandbox, points the cleaner at installFolder() and runs execute. Results are read back
 * from three places: the observer's calls ("progress n/200 path" for each step and file, then
 * "finished"), the argument lists the sandbox programs record when run, and the setup log.
 * execute(true) is followed by wait(), while results of execute(false) are checked as soon as it
 * returns.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "UninstallFunctions.h"
#include "VeyoFileCleaner.h"
#include "support/RecordingObserver.h"
#include "support/UninstallSandbox.h"
#include "testing/WaitUntil.h"

namespace {

using uninstall_testing::RecordingObserver;
using uninstall_testing::UninstallSandbox;
using uninstall_testing::Wide;

// Plain substring test, used mostly on the setup log, whose lines end in \r\n.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VeyoFileCleaner, ReadsTheInstallationNumberFromProductInfo) {
  struct Case {
    const char* content;  // null: no file
    int expected;
  };
  // The table pins the parse. A UTF-8 byte-order mark is skipped, and the key before '=' is
  // ignored. The text after the first '=' on the first line must be a positive number. Anything
  // else gives 1: no '=', zero, non-digits, an empty first line, or an empty or missing file.
  const Case cases[] = {
      {"version=7\r\nname=Veyo\r\n", 7},
      {"\xEF\xBB\xBFversion=12\n", 12},
      {"k=9\n", 9},  // no byte-order mark: nothing is skipped
      {"version 7\n", 1},
      {"version=0\n", 1},
      {"version=abc\n", 1},
      {"\n=5\n", 1},  // only the first line counts
      {"", 1},
      {nullptr, 1},
  };
  for (const Case& c : cases) {
    // A fresh sandbox per case, so the nullptr case really has no product-info file left over from
    // an earlier case.
    UninstallSandbox sandbox;
    if (c.content != nullptr) sandbox.writeProductInfo(c.content);
    // The failure message names the case by its content, or "none" for the missing file.
    EXPECT_EQ(VeyoFileCleaner::productInfoNumber(sandbox.installFolder()), c.expected) << (c.content ? c.content : "none");
  }
}

TEST(VeyoFileCleaner, RunsTheSiblingsEndsTheFoldersProgramsAndDeletesTheFolder) {
  UninstallSandbox sandbox;
  sandbox.addSiblings();
  sandbox.addNestedFiles();
  sandbox.writeProductInfo("version=7\n");
  // The two programs started next linger for a minute, so they are still up when the cleaner ends
  // programs. The linger is then set to 0 so programs started later do not wait around.
  sandbox.home().setEnv("VEYO_FAKE_LINGER_MS", "60000");
  const DWORD inFolder = sandbox.start(sandbox.addFakeProgram("helper.exe"));
  const DWORD inSubfolder = sandbox.start(sandbox.addFakeProgram("bin/tool.exe"));
  sandbox.home().setEnv("VEYO_FAKE_LINGER_MS", "0");
  // Both started programs have recorded their runs once this returns, so they are runs[0] and
  // runs[1]. The cleaner's own sibling runs therefore land at indices 2 and 3.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return sandbox.recordedRuns().size() == 2; }, std::chrono::seconds(30)));

  RecordingObserver observer;
  VeyoFileCleaner cleaner;
  cleaner.setObserver(&observer);
  cleaner.setPath(sandbox.installFolder());
  cleaner.execute(true);
  cleaner.wait();

  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return !sandbox.running(inFolder); }, std::chrono::seconds(10)));  // SIGKILL lands a moment later
  EXPECT_TRUE(sandbox.running(inSubfolder));  // only programs directly in the folder are ended

  const std::string install = sandbox.install().string();
  const auto runs = sandbox.recordedRuns();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2], (std::vector<std::string>{install + "/6.8.0.1/exitcount.exe", "|6.8.0.1|7|u|"}));
  EXPECT_EQ(runs[3], (std::vector<std::string>{install + "/6.8.0.1/veyorun.exe", "-unreg"}));

  const auto calls = observer.record.calls();
  ASSERT_GE(calls.size(), 4u);
  // The first three reports are fixed steps, each counted against a total of 200: the uninstaller
  // itself, exitcount, then veyorun.
  EXPECT_EQ(calls[0], "progress 1/200 " + install + "/UnInstall.exe");
  EXPECT_EQ(calls[1], "progress 2/200 " + install + "/6.8.0.1/exitcount.exe");
  EXPECT_EQ(calls[2], "progress 3/200 " + install + "/6.8.0.1/veyorun.exe");
  std::set<std::string> files;
  // File reports come in no fixed order, so each is checked only for its running count and its
  // path is collected into a set. The final call is left out by i + 1 < size. "progress " is 9
  // characters, so the search from index 9 finds the space after "n/200". For example, "progress
  // 4/200 /x" gives the path "/x".
  for (std::size_t i = 3; i + 1 < calls.size(); ++i) {
    EXPECT_EQ(calls[i].rfind("progress " + std::to_string(i + 1) + "/200 ", 0), 0u) << calls[i];
    files.insert(calls[i].substr(calls[i].find(' ', 9) + 1));
  }
  // The siblings and both started programs are deleted as files too. tool.exe is deleted even
  // though it is still running. Names with non-ASCII characters and spaces must come through
  // unchanged.
  const std::set<std::string> expectedFiles{install + "/config.ini", install + "/skins/默认/theme.xml",
                                            install + "/skins/默认/images/logo 1.png",
                                            install + "/6.8.0.1/exitcount.exe", install + "/6.8.0.1/veyorun.exe",
                                            install + "/helper.exe", install + "/bin/tool.exe"};
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(calls.back(), "finished");
  EXPECT_EQ(calls.size(), 3u + 7u + 1u);  // three steps, seven files, the end

  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] VeyoFileCleaner::execute begin.\r\n"));
  EXPECT_TRUE(Contains(log, "] VeyoFileCleaner::_startExitcount, path is " + install +
                                "/6.8.0.1/exitcount.exe, parameter is \"|6.8.0.1|7|u|\"\r\n"));
  EXPECT_TRUE(Contains(log, "] VeyoFileCleaner::_startVeyoRun, path is " + install +
                                "/6.8.0.1/veyorun.exe, parameter is -unreg\r\n"));
  // installFolder() ends in a slash, and the log keeps it.
  EXPECT_TRUE(Contains(log, "] Begin delete files, directory is " + install + "/\r\n"));
  EXPECT_TRUE(Contains(log, "] delete file " + install + "/skins/默认/theme.xml success\r\n"));
  EXPECT_TRUE(Contains(log, "] End delete files.\r\n"));
  // RemoveDirectory is logged only when removing a folder fails, as the stuck-file test shows.
  EXPECT_FALSE(Contains(log, "RemoveDirectory"));
}

TEST(VeyoFileCleaner, GoesOnWithoutSiblingsAndPastALingeringOne) {
  struct Case {
    bool siblings;
    std::string expectedLine;
  };
  // Without siblings, starting exitcount fails and is logged. With them, each sibling lingers 1500
  // ms, well past the 200 ms wait, so the wait times out. Either way deletion goes on and finished
  // is still reported.
  const Case cases[] = {
      {false, "] runExeFile, CreateProcess return false, last error is 2.\r\n"},
      {true, "] runExeFile, WaitForSingleObject timeout.\r\n"},
  };
  for (const Case& c : cases) {
    UninstallSandbox sandbox;
    if (c.siblings) sandbox.addSiblings();
    sandbox.addNestedFiles();
    sandbox.home().setEnv("VEYO_UNINSTALL_WAIT_MS", "200");
    sandbox.home().setEnv("VEYO_FAKE_LINGER_MS", "1500");
    RecordingObserver observer;
    VeyoFileCleaner cleaner;
    cleaner.setObserver(&observer);
    cleaner.setPath(sandbox.installFolder());
    cleaner.execute(false);
    EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
    EXPECT_TRUE(observer.record.has("finished"));
    EXPECT_TRUE(Contains(sandbox.setupLog(), c.expectedLine)) << c.siblings;
  }
}

// A file that cannot be deleted (made immutable; the tests may run as root, for whom permissions
// stop nothing) is logged with its error, still counted, and the folder stays; the end report
// still comes.
TEST(VeyoFileCleaner, AFileThatCannotBeDeletedIsLoggedAndTheEndStillReported) {
  UninstallSandbox sandbox;
  sandbox.addNestedFiles();
  const std::filesystem::path stuck = sandbox.install() / "stuck.dat";
  std::ofstream(stuck) << "in use";
  // The descriptor stays open across the run so the immutable flag can be cleared afterwards.
  const int handle = open(stuck.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  int flags = 0;
  // The comma expression ORs in the flag only after FS_IOC_GETFLAGS has filled flags, so existing
  // flags are kept. A file system or user that refuses either ioctl makes the test skip instead of
  // fail.
  const bool immutable = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    close(handle);
    GTEST_SKIP() << "this file system or user cannot make a file immutable";
  }
  RecordingObserver observer;
  VeyoFileCleaner cleaner;
  cleaner.setObserver(&observer);
  cleaner.setPath(sandbox.installFolder());
  cleaner.execute(false);
  // The flag is cleared after execute so the file can be removed once the test ends.
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(handle, FS_IOC_SETFLAGS, &flags);
  close(handle);

  const std::string install = sandbox.install().string();
  const auto calls = observer.record.calls();
  // The stuck file is reported exactly once in the progress even though deleting it fails.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [&](const std::string& call) {
                            return call.rfind("progress ", 0) == 0 && Contains(call, "/200 " + install + "/stuck.dat");
                          }),
            1);
  EXPECT_EQ(observer.record.calls().back(), "finished");
  EXPECT_EQ(uninstall_testing::Listing(sandbox.install()),
            (std::map<std::string, std::string>{{"stuck.dat", "file of 6 bytes"}}));
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] delete file " + install + "/stuck.dat fail, last error is 5\r\n"));
  // The folder then cannot be removed, because stuck.dat is still in it.
  EXPECT_TRUE(Contains(log, "] RemoveDirectory " + install + "/ fail, last error is 145\r\n"));
}

TEST(VeyoFileCleaner, CountsPastTheAnnouncedTotal) {
  UninstallSandbox sandbox;
  // 230 files, more than the announced total of 200, to show the count is not clamped.
  for (int i = 0; i < 230; ++i) std::ofstream(sandbox.install() / ("file" + std::to_string(i)));
  RecordingObserver observer;
  VeyoFileCleaner cleaner;
  cleaner.setObserver(&observer);
  cleaner.setPath(sandbox.installFolder());
  cleaner.execute(false);
  const auto calls = observer.record.calls();
  // 234 calls = 3 steps + 230 files + finished. Index 232 is the last file, numbered 233 against a
  // total still shown as 200.
  ASSERT_EQ(calls.size(), 234u);
  EXPECT_EQ(calls[232].rfind("progress 233/200 ", 0), 0u);
}

TEST(VeyoFileCleaner, AnEmptyPathDeletesNothingAndSendsNoEndReport) {
  UninstallSandbox sandbox;
  RecordingObserver observer;
  VeyoFileCleaner cleaner;
  cleaner.setObserver(&observer);
  cleaner.setPath(u"");
  // An empty path is logged by setPath, and execute takes its exception path, so no end report is
  // sent.
  cleaner.execute(false);
  EXPECT_FALSE(observer.record.has("finished"));
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] VeyoFileCleaner::setPath, path is empty.\r\n"));
  EXPECT_TRUE(Contains(log, "] Exception case.\r\n"));
}

TEST(VeyoFileCleaner, SilentCleanerReportsNothing) {
  UninstallSandbox sandbox;
  sandbox.addNestedFiles();
  VeyoFileCleaner cleaner;
  // With no observer set, the cleaner still deletes everything.
  cleaner.setPath(sandbox.installFolder());
  cleaner.execute(false);
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
}

}  // namespace
