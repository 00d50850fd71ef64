/*
 * Tests ChildProcess from outside: arguments and environment edits reach the child, lines go both
 * ways under deadlines, exits and signals are reported and reaped once, a live child ends with its
 * object or when moved over, and a function can run in a forked copy.
 */
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using ks_testing::ChildProcess;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kDeadline { 20 };

TEST(ChildProcess, PassesArgumentsAndEnvironmentAndReadsLines) {
  ChildProcess::Options options;
  // A bare name such as HOME removes that variable from the child; NAME=value sets it or replaces
  // it.
  options.environment = {"KS_CHILD_VALUE=from the test", "LANG=replaced", "HOME"};
  // With sh -c the word after the script becomes $0, so "first argument" arrives as $1.
  ChildProcess child("sh", {"-c", "echo \"$1\"; echo \"$KS_CHILD_VALUE\"; echo \"$LANG\"; echo \"${HOME-unset}\"", "sh",
                            "first argument"},
                     options);
  EXPECT_EQ(child.readLine(kDeadline), "first argument");
  EXPECT_EQ(child.readLine(kDeadline), "from the test");
  EXPECT_EQ(child.readLine(kDeadline), "replaced");
  EXPECT_EQ(child.readLine(kDeadline), "unset");
  EXPECT_EQ(child.readLine(kDeadline), std::nullopt) << "end of output";
  EXPECT_EQ(child.exitCode(kDeadline), 0);
}

TEST(ChildProcess, WaitsForALineWithAPrefixAndWritesLines) {
  // The noise line has no "got " prefix, so waitForLine has to skip it.
  ChildProcess child("sh", {"-c", "echo noise; read line; echo \"got $line\"; read other; exit 3"});
  ASSERT_TRUE(child.writeLine("hello"));
  EXPECT_EQ(child.waitForLine("got ", kDeadline), "got hello");
  // Closing input ends the script's second read, which would otherwise block until the deadline
  // and never reach exit 3.
  child.closeInput();
  EXPECT_EQ(child.exitCode(kDeadline), 3);
}

TEST(ChildProcess, ASilentChildEndsTheReadAtItsDeadline) {
  ChildProcess child("sleep", {"30"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(child.readLine(milliseconds(200)), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  // readToEnd and wait also give nullopt when the child is still running at their deadline.
  EXPECT_EQ(child.readToEnd(milliseconds(50)), std::nullopt);
  EXPECT_EQ(child.wait(milliseconds(50)), std::nullopt);
}

TEST(ChildProcess, ReadsEverythingToTheEnd) {
  ChildProcess child("sh", {"-c", "printf 'a\\nb\\nc'"});
  EXPECT_EQ(child.readToEnd(kDeadline), "a\nb\nc");
  EXPECT_EQ(child.exitCode(kDeadline), 0);
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
  ChildProcess killed("sleep", {"30"});
  killed.kill();
  const auto exit = killed.wait(kDeadline);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->killedBy(SIGKILL));
  // A child ended by a signal has code -1 rather than the signal's number.
  EXPECT_EQ(exit->code(), -1);
  EXPECT_EQ(killed.wait(kDeadline), std::nullopt) << "reaped once";

  EXPECT_EQ(ChildProcess("sh", {"-c", "exit 5"}).exitCode(kDeadline), 5);
}

TEST(ChildProcess, KillsAndReapsAChildStillRunningWhenItGoes) {
  pid_t pid = 0;
  {
    ChildProcess child("sleep", {"30"});
    pid = child.pid();
    // Signal 0 sends nothing; it only checks that the process id exists.
    ASSERT_EQ(::kill(pid, 0), 0);
  }
  // Reaped: not even a zombie is left under that id.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, RefusesAProgramThatCannotStart) {
  // A missing absolute path and a bare name found nowhere both throw from the constructor.
  EXPECT_THROW(ChildProcess("/nonexistent/program", {}), std::runtime_error);
  EXPECT_THROW(ChildProcess("no-such-program-anywhere", {}), std::runtime_error);
}

TEST(ChildProcess, RunsTheGivenSetUpInTheChildFirst) {
  ChildProcess::Options options;
  const std::string here = std::filesystem::current_path().string();
  // beforeStart runs in the child before the program starts; false from it makes the constructor
  // throw.
  options.beforeStart = [] { return chdir("/") == 0; };
  ChildProcess child("sh", {"-c", "pwd"}, options);
  EXPECT_EQ(child.readLine(kDeadline), "/");
  EXPECT_EQ(std::filesystem::current_path().string(), here) << "this process is untouched";
  options.beforeStart = [] { return false; };
  EXPECT_THROW(ChildProcess("sh", {"-c", "true"}, options), std::runtime_error);
}

TEST(ChildProcess, RunsAFunctionInAForkedCopy) {
  int value = 41;
  // The function's return value becomes the child's exit code, and the increment happens only in
  // the forked copy.
  ChildProcess child([&value] {
    ++value;
    return value;
  });
  EXPECT_EQ(child.exitCode(kDeadline), 42);
  EXPECT_EQ(value, 41) << "the parent's memory is its own";
}

TEST(ChildProcess, AForkedCopyGetsTheEnvironmentChangesToo) {
  // Set here first, so the child would inherit it unless the bare name in environment removes it.
  setenv("KS_CHILD_GONE", "inherited", 1);
  ChildProcess::Options options;
  options.environment = {"KS_CHILD_GONE", "KS_CHILD_SET=given"};
  ChildProcess child(
      [] {
        const char* set = std::getenv("KS_CHILD_SET");
        return (std::getenv("KS_CHILD_GONE") == nullptr ? 1 : 0) + (set != nullptr && std::string(set) == "given" ? 2 : 0);
      },
      options);
  EXPECT_EQ(child.exitCode(kDeadline), 3) << "1: the bare name removed, 2: the new value set";
  unsetenv("KS_CHILD_GONE");
}

TEST(ChildProcess, MovesWithItsChild) {
  ChildProcess first("sh", {"-c", "echo one"});
  ChildProcess moved(std::move(first));
  EXPECT_EQ(moved.readLine(kDeadline), "one");
  // sleep 30 keeps running unless the move assignment below ends it.
  ChildProcess other("sleep", {"30"});
  const pid_t replaced = other.pid();
  other = std::move(moved);
  EXPECT_EQ(::kill(replaced, 0), -1) << "the child it held was ended";
  EXPECT_EQ(other.exitCode(kDeadline), 0);
}

TEST(ChildProcess, RunsAsAnotherUserWithoutThisUsersGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  constexpr uid_t kNobody = 65534;
  ChildProcess::Options options;
  options.user = kNobody;
  ChildProcess child("sh", {"-c", "id -u; id -G"}, options);
  EXPECT_EQ(child.readLine(kDeadline), "65534");
  EXPECT_EQ(child.readLine(kDeadline), "65534") << "no supplementary group of root's is kept";
  EXPECT_EQ(child.exitCode(kDeadline), 0);
}

}  // namespace
