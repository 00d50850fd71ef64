/*
 * Tests SetupLog, which writes a little-endian UTF-16 log under the data home's setup folder: a
 * byte order mark first, then each line with a 22-character stamp and a CRLF ending. Each test
 * reads the file back as raw bytes and decodes them two at a time, so the exact on-disk layout is
 * what gets checked. The cases cover restarting a log, cutting long lines, formatting, refusing
 * hostile paths and reporting a full disk. Separate child processes write at once to show that no
 * line is lost or torn. The fixture's paths follow home.dataHome(), so every SetupLog made here,
 * in the test or in a child, resolves to `file`.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "SetupLog.h"
#include "support/UninstallSandbox.h"
#include "kernel/TextConversion.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

namespace {

// A file that cannot be opened yields an empty string, because the failed stream gives no
// characters.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pairs bytes low-first from `from`: with bytes FF FE 41 00 and from = 2 the result is u"A". The i
// + 1 < size bound drops a trailing odd byte.
std::u16string Decode(const std::string& bytes, std::size_t from) {
  std::u16string text;
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

class SetupLogTest : public ::testing::Test {
 protected:
  ks_testing::TempHome home;
  std::filesystem::path folder = home.dataHome() / "kestrin" / "veyo" / "setup";
  std::filesystem::path file = folder / "unistV2.log";

  // Plants an earlier log before any SetupLog is constructed; the folder is made first so the
  // write cannot fail.
  void writeExisting(const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(file, std::ios::binary) << bytes;
  }
};

TEST_F(SetupLogTest, FirstRunMakesTheFolderAndStartsTheFileWithAByteOrderMark) {
  SetupLog log;
  // Checked before setLogName, so the folder exists from construction alone.
  EXPECT_TRUE(std::filesystem::is_directory(folder));  // made at construction
  log.setLogName(u"unistV2.log");
  EXPECT_EQ(log.logFilePath(), winport::Utf8ToUtf16(file.string()));
  log.log(u"\r\n\r\nUninstall start, command line is %s", {u"-silence"});
  log.log(u"VeyoUninstallControl::uninstall, run model is %d.", {1});
  const std::string bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = winport::Utf16ToUtf8(Decode(bytes, 2));
  // The size check pins the exact length, so a shape match cannot pass with characters added or
  // missing.
  const std::string stamp = "[9999-99-99 99:99:99] ";
  const std::string first = "\r\n\r\nUninstall start, command line is -silence\r\n";
  const std::string second = "VeyoUninstallControl::uninstall, run model is 1.\r\n";
  ASSERT_EQ(text.size(), 2 * stamp.size() + first.size() + second.size()) << text;
  EXPECT_TRUE(uninstall_testing::MatchesShape(text, stamp + first + stamp + second)) << text;
}

TEST_F(SetupLogTest, RestartsOnlyAnEmptyOrOverLargeFile) {
  struct Case {
    std::size_t size;
    bool restarted;
  };
  // Sizes up to 1048576 bytes are kept and one byte more restarts the log; an empty file restarts
  // too.
  const Case cases[] = {{0, true}, {1048576, false}, {1048577, true}, {10, false}};
  for (const Case& c : cases) {
    std::string existing(c.size, 'a');
    // From two bytes up the planted file starts with the mark, so a kept file already looks like a
    // log.
    if (c.size >= 2) existing.replace(0, 2, "\xFF\xFE");
    writeExisting(existing);
    SetupLog log;
    log.setLogName(u"unistV2.log");
    log.writeLine(u"next");
    const std::string bytes = ReadBytes(file);
    if (c.restarted) {
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << c.size;
      // A restarted file holds 2 + 2 × (22 + 6) = 58 bytes, so anything under 100 means the old
      // content has gone.
      EXPECT_LT(bytes.size(), 100u) << c.size;
    } else {
      EXPECT_EQ(bytes.substr(0, c.size), existing) << c.size;
      EXPECT_GT(bytes.size(), c.size) << c.size;
    }
    // The last 12 bytes are six UTF-16 units, which must be the new line in every case.
    EXPECT_EQ(winport::Utf16ToUtf8(Decode(bytes.substr(bytes.size() - 12), 0)), "next\r\n") << c.size;
  }
}

TEST_F(SetupLogTest, CutsLongLinesToTheLimit) {
  SetupLog log;
  log.setLogName(u"unistV2.log");
  const std::u16string stamp = u"[2026-01-01 00:00:00] ";
  // Sized so that stamp, text and CRLF together are exactly kMaxLineLength units.
  const std::u16string fits(SetupLog::kMaxLineLength - stamp.size() - 2, u'x');
  log.writeLine(fits);
  // 5000 units cannot fit, so this line must be cut, and it loses its line break.
  log.log(u"%s", {std::u16string(5000, u'y')});
  const std::u16string text = Decode(ReadBytes(file), 2);
  const std::size_t firstEnd = text.find(u"\r\n");
  ASSERT_NE(firstEnd, std::u16string::npos);
  EXPECT_EQ(firstEnd + 2, SetupLog::kMaxLineLength);  // the whole line fits: it keeps its line break
  const std::u16string second = text.substr(firstEnd + 2);
  EXPECT_EQ(second.size(), SetupLog::kMaxLineLength);  // cut: no line break at its end
  EXPECT_EQ(second.back(), u'y');
}

TEST_F(SetupLogTest, FormatsTextAndNumbers) {
  // %s takes text, %d a number and %% gives one percent sign; a placeholder with no argument left
  // becomes empty.
  EXPECT_EQ(formatLogMessage(u"a %s b %d c %% %s", {u"中文", -5, std::u16string(u"z")}), u"a 中文 b -5 c % z");
  EXPECT_EQ(formatLogMessage(u"missing %s and %d", {u"one"}), u"missing one and ");
}

TEST_F(SetupLogTest, NoFolderNoFileAndNoLineElsewhere) {
  // Both locations are relative, so no log folder can be resolved, and nothing may be written into
  // the working folder.
  home.setEnv("XDG_DATA_HOME", "relative/data");
  home.setEnv("HOME", "relative");
  SetupLog log;
  log.setLogName(u"unistV2.log");
  log.writeLine(u"lost");
  EXPECT_EQ(log.logFilePath(), u"");
  EXPECT_FALSE(std::filesystem::exists("unistV2.log"));
}

TEST_F(SetupLogTest, TwoProcessesWritingAtOnceLoseNoLine) {
  constexpr int kLines = 400;
  auto writer = [](int child) {
    return [child] {
      SetupLog log;
      log.setLogName(u"unistV2.log");
      for (int i = 0; i < kLines; ++i) log.log(u"process %d line %d", {child, i});
      return 0;
    };
  };
  ks_testing::ChildProcess first(writer(0));
  ks_testing::ChildProcess second(writer(1));
  EXPECT_EQ(first.exitCode(std::chrono::seconds(60)), 0);
  EXPECT_EQ(second.exitCode(std::chrono::seconds(60)), 0);
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A second mark would show that both processes restarted the file.
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);  // restarted once only
  const std::string text = winport::Utf16ToUtf8(Decode(bytes, 2));
  std::set<std::string> seen;
  // The length of "[9999-99-99 99:99:99] ".
  constexpr std::size_t kStampLength = 22;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE(uninstall_testing::MatchesShape(line.substr(0, kStampLength), "[9999-99-99 99:99:99] ")) << line;
    seen.insert(line.substr(kStampLength));
  }
  // 800 distinct messages means every line of both writers survived, and the shape check above
  // rejects torn lines.
  EXPECT_EQ(seen.size(), 2u * kLines);
}

// The second process restarts the over-large log while the first one appends to it: the mark
// stays the file's first two bytes and no line is torn or put before it.
TEST_F(SetupLogTest, ARestartWhileAnotherProcessWritesKeepsTheMarkFirstAndEveryLineWhole) {
  constexpr int kFirstLines = 20000;
  constexpr int kSecondLines = 400;
  // 64 bytes under kRestartSize, so the first writer crosses the limit after a few lines.
  std::string existing(static_cast<std::size_t>(SetupLog::kRestartSize) - 64, 'a');
  existing.replace(0, 2, "\xFF\xFE");
  writeExisting(existing);
  auto writer = [](int process, int lines) {
    return [process, lines] {
      SetupLog log;
      log.setLogName(u"unistV2.log");
      for (int i = 0; i < lines; ++i) log.log(u"process %d line %d", {process, i});
      return 0;
    };
  };
  ks_testing::ChildProcess first(writer(0, kFirstLines));
  ASSERT_TRUE(ks_testing::WaitUntil(
      [&] { return std::filesystem::file_size(file) > static_cast<std::uintmax_t>(SetupLog::kRestartSize); },
      std::chrono::seconds(30)));
  // Started only once the file is over-large, so this process finds a file that needs restarting
  // while the first one keeps appending.
  ks_testing::ChildProcess second(writer(1, kSecondLines));
  EXPECT_EQ(first.exitCode(std::chrono::seconds(60)), 0);
  EXPECT_EQ(second.exitCode(std::chrono::seconds(60)), 0);
  const std::string bytes = ReadBytes(file);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
  const std::string text = winport::Utf16ToUtf8(Decode(bytes, 2));
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  constexpr std::size_t kStampLength = 22;
  std::set<std::string> second_lines;
  int last_first = -1;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    ASSERT_TRUE(uninstall_testing::MatchesShape(line.substr(0, kStampLength), "[9999-99-99 99:99:99] ")) << line;
    const std::string message = line.substr(kStampLength);
    if (message.rfind("process 1 line ", 0) == 0) {
      second_lines.insert(message);
      continue;
    }
    ASSERT_EQ(message.rfind("process 0 line ", 0), 0u) << line;
    const int number = std::stoi(message.substr(15));
    // Lines left from the first writer must rise strictly, so none is duplicated or out of order
    // around the restart.
    EXPECT_GT(number, last_first) << line;
    last_first = number;
  }
  EXPECT_EQ(second_lines.size(), static_cast<std::size_t>(kSecondLines));
  // The first writer's final line must still be in the file.
  EXPECT_EQ(last_first, kFirstLines - 1);
}

// What a child writes to standard error, with a line logged through a log of its own.
struct LoggedRun {
  int exitCode;
  std::string errors;
};

// The child sends standard error into its captured standard output. It writes two lines, so the
// expected single diagnostic shows the refusal is reported once. A child that never closes its
// output yields "<still open>", which fails the comparison.
LoggedRun LogOneLine(ks_testing::ChildProcess::Options options = {}) {
  ks_testing::ChildProcess child(
      [] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        SetupLog log;
        log.setLogName(u"unistV2.log");
        log.writeLine(u"first");
        log.writeLine(u"second");
        return 0;
      },
      std::move(options));
  const std::optional<std::string> errors = child.readToEnd(std::chrono::seconds(30));
  return {child.exitCode(std::chrono::seconds(30)), errors.value_or("<still open>")};
}

// The log's own file made hostile: nothing elsewhere is cut, written or made through it, no FIFO is
// waited for, and one line on standard error says that no log is kept.
TEST_F(SetupLogTest, ALogThatIsNoRegularFileOfItsOwnIsRefused) {
  const std::filesystem::path outside = home.path() / "outside";
  std::filesystem::create_directories(outside);
  const std::string big(2 * 1024 * 1024, 'b');
  std::ofstream(outside / "big.txt", std::ios::binary) << big;
  std::ofstream(outside / "hard.txt", std::ios::binary) << "another name's text";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  // Each case builds one kind of hostile entry at the log's path and pairs it with the reason
  // expected on standard error.
  const Case cases[] = {
      {"a link to a file elsewhere", [&] { std::filesystem::create_symlink(outside / "big.txt", file); },
       " is a symbolic link"},
      {"a dangling link", [&] { std::filesystem::create_symlink(outside / "made.txt", file); }, " is a symbolic link"},
      {"a hard link", [&] { std::filesystem::create_hard_link(outside / "hard.txt", file); }, " has other hard links"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, " is not a regular file"},
      {"a folder", [&] { std::filesystem::create_directories(file); }, " is not a regular file"},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(folder);
    // remove_all does not follow a link, so this clears the previous case's entry and leaves the
    // files in outside as they were.
    std::filesystem::remove_all(file);
    c.make();
    const LoggedRun run = LogOneLine();
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.errors, "uninstall: no setup log is kept: " + file.string() + c.reason + "\n") << c.what;
    EXPECT_EQ(ReadBytes(outside / "big.txt"), big) << c.what;
    EXPECT_EQ(ReadBytes(outside / "hard.txt"), "another name's text") << c.what;
    // A dangling link must not lead to its target being created.
    EXPECT_FALSE(std::filesystem::exists(outside / "made.txt")) << c.what;
  }
}

TEST_F(SetupLogTest, ALinkedSetupFolderIsNotWrittenThrough) {
  const std::filesystem::path outside = home.path() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "unistV2.log", std::ios::binary) << "not the log";
  std::filesystem::create_directories(folder.parent_path());
  // Here the setup folder itself is the link, so the refusal names the folder rather than the
  // file.
  std::filesystem::create_directory_symlink(outside, folder);
  const LoggedRun run = LogOneLine();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "uninstall: no setup log is kept: " + folder.string() + " is a symbolic link\n");
  // outside must still hold only its own 11-byte file.
  EXPECT_EQ(uninstall_testing::Listing(outside),
            (std::map<std::string, std::string>{{"unistV2.log", "file of 11 bytes"}}));
}

// A full disk: the file opens, but no line can be written; so says one line, and the run goes on.
TEST_F(SetupLogTest, ALogThatCannotBeWrittenSaysSoOnce) {
  std::filesystem::create_directories(folder);
  // Skipped only after the folder exists, since the mount needs it as its mount point.
  if (geteuid() != 0) GTEST_SKIP() << "mounting in a private mount namespace needs root";
  const std::string where = folder.string();
  const std::string log = file.string();
  ks_testing::ChildProcess::Options options;
  // Runs between fork and the body: a tmpfs of one page on the setup folder, filled up.
  options.beforeStart = [&] {
    // A private, non-propagating mount namespace, so the tmpfs is seen by this child alone.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("veyo-test", where.c_str(), "tmpfs", 0, "size=4k") != 0) return false;
    const int filler = open(log.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (filler < 0) return false;
    // The first block starts with the mark and every later byte is zero; writing stops only when
    // the one-page tmpfs is full.
    static const char kBlock[512] = {'\xFF', '\xFE'};
    while (write(filler, kBlock, sizeof kBlock) > 0) {
    }
    close(filler);
    return true;
  };
  const LoggedRun run = LogOneLine(std::move(options));
  EXPECT_EQ(run.exitCode, 0);
  // The file opened, so the failure is reported from the write, with its error number.
  EXPECT_EQ(run.errors, "uninstall: no setup log is kept: " + log + " cannot be written, last error is 112\n");
}

}  // namespace
