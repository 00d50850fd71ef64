/*
 * Tests process start, wait, termination and opening through the Win32 calls, and
 * CreateProcessFromFileW, which starts a program from an open descriptor. Each test starts
 * winport_process_child, which writes its argv one line at a time to the file named by
 * WINPORT_CHILD_RECORD and may sleep. The fixture points that variable at argv.txt in a temporary
 * home before each test. A test waits for the child to exit before it reads the record. A child
 * that sleeps is ended with TerminateProcess, and its process handle is then closed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/KernelObject.h"
#include "kernel/Process.h"
#include "kernel/TextConversion.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace {

std::u16string ChildPath() { return winport::Utf8ToUtf16((ks_testing::BinDir() / "winport_process_child").string()); }

// An empty vector when the file is missing, because the failed stream makes the first getline
// return false. A child that never wrote its record therefore fails the comparison instead of
// throwing.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ok stays FALSE and info stays zeroed when CreateProcessW fails.
struct Started {
  BOOL ok = FALSE;
  PROCESS_INFORMATION info{};
};

// parameters is taken by value because CreateProcessW's command line is a writable buffer that
// data() can hand out. The program goes in lpApplicationName, so the command line holds only the
// parameters. The child still sees the program path as argv[0].
Started Start(const std::u16string& program, std::u16string parameters) {
  Started started;
  STARTUPINFOW startup{};
  started.ok = CreateProcessW(program.c_str(), parameters.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &started.info);
  return started;
}

class ProcessTest : public ::testing::Test {
 protected:
  ks_testing::TempHome home;
  // Declared after home so that home is already constructed when home.path() runs. Member
  // initializers run in declaration order.
  std::filesystem::path record = home.path() / "argv.txt";
  void SetUp() override { home.setEnv("WINPORT_CHILD_RECORD", record.string()); }
};

// Quotes group blanks into one argument and are removed even inside a word, so a"b c"d becomes "ab
// cd". An empty pair of quotes still yields an empty argument. Runs of blanks and tabs separate
// arguments, and an empty line yields none.
TEST_F(ProcessTest, SplitsParametersAtBlanksOutsideQuotesAndDropsTheQuotes) {
  struct Case {
    std::u16string line;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {u"-delete -path \"/tmp/a b/安装\"", {"-delete", "-path", "/tmp/a b/安装"}},
      {u"  one\t two  ", {"one", "two"}},
      {u"a\"b c\"d", {"ab cd"}},
      {u"\"\" x", {"", "x"}},
      {u"-unreg", {"-unreg"}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(winport::SplitParameters(c.line), c.expected);
}

TEST_F(ProcessTest, StartsTheProgramWithItsPathAsFirstArgument) {
  Started started = Start(ChildPath(), u"\"|6.8.0.1|7|u|\" -path \"/x y\"");
  ASSERT_TRUE(started.ok) << GetLastError();
  // This port hands back no thread handle, so only hProcess is closed.
  EXPECT_EQ(started.info.hThread, nullptr);
  // The wait comes before reading the record. The child writes a .tmp file and renames it, so
  // after exit the record is either complete or absent.
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(started.info.hProcess));
  // argv[0] is the program path; the quoted first parameter keeps its pipes and loses its quotes.
  const std::vector<std::string> expected{(ks_testing::BinDir() / "winport_process_child").string(), "|6.8.0.1|7|u|",
                                          "-path", "/x y"};
  EXPECT_EQ(ReadLines(record), expected);
}

TEST_F(ProcessTest, TimedWaitReturnsTimeoutWhileTheProcessRuns) {
  home.setEnv("WINPORT_CHILD_SLEEP_MS", "20000");
  Started started = Start(ChildPath(), u"");
  ASSERT_TRUE(started.ok);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 100), WAIT_TIMEOUT);
  // 90 rather than 100 leaves 10 ms of slack for clock granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(90));
  // Ended here so the 20-second sleep does not outlive the test.
  EXPECT_TRUE(TerminateProcess(started.info.hProcess, 0));
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(started.info.hProcess));
}

TEST_F(ProcessTest, ReportsWhyAProgramCannotStart) {
  std::filesystem::path text = home.path() / "not-a-program";
  std::ofstream(text) << "plain text\n";
  // Execute permission is granted so the failure comes from the file's contents, not from access
  // rights.
  std::filesystem::permissions(text, std::filesystem::perms::owner_all);
  struct Case {
    std::u16string program;
    DWORD error;
  };
  const Case cases[] = {
      {winport::Utf8ToUtf16((home.path() / "missing.exe").string()), ERROR_FILE_NOT_FOUND},
      {winport::Utf8ToUtf16(text.string()), ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    // Cleared first, so an error left by an earlier call cannot make the check pass.
    SetLastError(0);
    EXPECT_FALSE(Start(c.program, u"-unreg").ok);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The file opened is what runs, though its path names another file by then; argv[0] is the name
// given, and the handle waits and reaps as CreateProcessW's does.
TEST_F(ProcessTest, StartsAProgramFromItsOpenFile) {
  const std::filesystem::path program = home.path() / "program";
  std::filesystem::copy_file(ks_testing::BinDir() / "winport_process_child", program);
  // O_PATH binds the descriptor to this file itself; the rename and the decoy written below do not
  // change what it refers to.
  const int file = open(program.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(file, 0);
  std::filesystem::rename(program, home.path() / "moved away");
  // If the port ran the program by path, this decoy would run and the record would hold "decoy"
  // instead of the expected argv.
  std::ofstream(program) << "#!/bin/sh\necho decoy > \"$WINPORT_CHILD_RECORD\"\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  PROCESS_INFORMATION info{};
  std::u16string parameters = u"-unreg \"a b\"";
  ASSERT_TRUE(winport::CreateProcessFromFileW(file, u"/shown/as/veyorun.exe", parameters.data(), &info)) << GetLastError();
  // Closed straight after the call; the started process does not need the caller's descriptor.
  close(file);
  EXPECT_EQ(info.hThread, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  const std::vector<std::string> expected{"/shown/as/veyorun.exe", "-unreg", "a b"};
  EXPECT_EQ(ReadLines(record), expected);
}

// The script's #! line is followed from the descriptor. The shell takes argv[0] "script" as $0, so
// $1 is "ran" and the record holds only that line.
TEST_F(ProcessTest, AScriptStartsFromItsOpenFileToo) {
  const std::filesystem::path script = home.path() / "script.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"$WINPORT_CHILD_RECORD\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const int file = open(script.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(file, 0);
  PROCESS_INFORMATION info{};
  std::u16string parameters = u"ran";
  ASSERT_TRUE(winport::CreateProcessFromFileW(file, u"script", parameters.data(), &info)) << GetLastError();
  close(file);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_EQ(ReadLines(record), std::vector<std::string>{"ran"});
}

TEST_F(ProcessTest, ReportsWhyAnOpenFileCannotStart) {
  const std::filesystem::path text = home.path() / "not-a-program";
  std::ofstream(text) << "plain text\n";
  std::filesystem::permissions(text, std::filesystem::perms::owner_all);
  const int file = open(text.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(file, 0);
  struct Case {
    int file;
    DWORD error;
  };
  // -1 is not a descriptor and gives ERROR_INVALID_PARAMETER. A text file without #! gives
  // ERROR_BAD_EXE_FORMAT, as it does through CreateProcessW.
  for (const Case& c : {Case{file, ERROR_BAD_EXE_FORMAT}, Case{-1, ERROR_INVALID_PARAMETER}}) {
    PROCESS_INFORMATION info{};
    SetLastError(0);
    EXPECT_FALSE(winport::CreateProcessFromFileW(c.file, u"name", nullptr, &info));
    EXPECT_EQ(GetLastError(), c.error);
  }
  close(file);
}

// OpenProcess gives a second handle to the running child. A kill through it is seen by both
// handles, and each handle is closed on its own.
TEST_F(ProcessTest, OpenProcessEndsAProcessThatIsNotOurChildHandle) {
  home.setEnv("WINPORT_CHILD_SLEEP_MS", "20000");
  Started started = Start(ChildPath(), u"");
  ASSERT_TRUE(started.ok);
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, started.info.dwProcessId);
  ASSERT_NE(opened, nullptr);
  // The timeout shows the child is still running before it is ended.
  EXPECT_EQ(WaitForSingleObject(opened, 50), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(opened, 0));
  EXPECT_EQ(WaitForSingleObject(opened, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_TRUE(CloseHandle(started.info.hProcess));
}

TEST_F(ProcessTest, BadHandlesFailWithInvalidHandle) {
  int notAHandle = 0;
  SetLastError(0);
  // A pointer to a stack int is not a kernel object, so the wait fails and sets
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(WaitForSingleObject(&notAHandle, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(TerminateProcess(&notAHandle, 0));
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
