// A process that uses statpost forks: its children end normally, and a child that goes on with the
// library keeps the shared block alive after its parent has ended.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "SharedParameterBlock.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

using ks_testing::ChildProcess;
using vp::tally::SharedParameterBlock;

namespace {

constexpr auto kHelperTime = std::chrono::seconds(60);

std::string Helper() { return (ks_testing::BinDir() / "statpost_helper").string(); }

bool NameExists() {
  const int fd = shm_open(SharedParameterBlock::DefaultName().c_str(), O_RDONLY, 0);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// The block's text as a process that has just started sees it.
std::string TextSeenByANewProcess() {
  ChildProcess reader(Helper(), {"serve"});
  if (!reader.writeLine("text")) return "<gone>";
  const std::string text = reader.readLine(kHelperTime).value_or("<no answer>");
  reader.closeInput();
  return reader.exitCode(kHelperTime) == 0 ? text : "<failed>";
}

// A grandchild of the test, which only its parent could reap: killed unless the test saw it end.
class Grandchild {
 public:
  explicit Grandchild(pid_t pid) : m_pid(pid) {}
  ~Grandchild() {
    if (!m_ended && m_pid > 0) kill(m_pid, SIGKILL);
  }
  Grandchild(const Grandchild&) = delete;
  Grandchild& operator=(const Grandchild&) = delete;
  void ended() { m_ended = true; }

 private:
  pid_t m_pid;
  bool m_ended { false };
};

// The test process holds no block, so what a block lives through is up to the helpers.
class StatpostForkTest : public ::testing::Test {
 protected:
  statpost_test::StatpostEnvironment m_environment;
};

}  // namespace

// A child made while the worker waits for tasks has none of its parent's threads: its exit must not
// wait for them. Each round's child ends or is killed after the bound, so a hang fails the test.
TEST_F(StatpostForkTest, ChildrenThatCallExitEnd) {
  constexpr int kRounds = 8;
  constexpr auto kChildEnd = std::chrono::seconds(10);  // a child's exit takes milliseconds
  ChildProcess parent(Helper(), {"forkexit", std::to_string(kRounds), std::to_string(kChildEnd.count() * 1000)});
  EXPECT_EQ(parent.readLine(kRounds * kChildEnd + kHelperTime),
            "ended " + std::to_string(kRounds) + " hung 0");
  // The children's ends left the block to the parent, which still holds it.
  EXPECT_EQ(TextSeenByANewProcess(), "[veyo=x=1]");
  parent.closeInput();
  EXPECT_EQ(parent.exitCode(kHelperTime), 0);
  EXPECT_FALSE(NameExists());
}

// The parent ends first. The child holds the block in its own right: what the parent set lives on,
// the child's values reach the others, and the child, last to end, removes the block.
TEST_F(StatpostForkTest, AChildThatGoesOnKeepsTheBlockAfterItsParentEnds) {
  ChildProcess parent(Helper(), {"forkset", "a", "x=1"});
  const std::optional<std::string> announced = parent.readLine(kHelperTime);
  ASSERT_TRUE(announced.has_value() && announced->rfind("child ", 0) == 0) << announced.value_or("<none>");
  Grandchild child(std::stoi(announced->substr(6)));
  ASSERT_EQ(parent.exitCode(kHelperTime), 0);

  EXPECT_EQ(TextSeenByANewProcess(), "[a=x=1]");
  ASSERT_TRUE(parent.writeLine("set y=2"));
  ASSERT_EQ(parent.readLine(kHelperTime), "set");  // the child answers on the output it shares
  EXPECT_EQ(TextSeenByANewProcess(), "[a=y=2]");

  parent.closeInput();
  ASSERT_TRUE(parent.readToEnd(kHelperTime).has_value());  // the child's end closes the output
  child.ended();
  EXPECT_FALSE(NameExists());
}
