#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SharedParameterBlock.h"
#include "base/ScopedFd.h"
#include "kernel/TextConversion.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

using ks_testing::ChildProcess;
using vp::tally::SharedParameterBlock;

namespace {

constexpr auto kHelperTime = std::chrono::seconds(60);

std::string Helper() { return (ks_testing::BinDir() / "statpost_helper").string(); }

// One command to a "serve" helper, and its answer.
std::string Ask(ChildProcess& helper, const std::string& command) {
  if (!helper.writeLine(command)) return "<gone>";
  return helper.readLine(kHelperTime).value_or("<no answer>");
}

class SharedParameterBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_block.attach()); }

  statpost_test::StatpostEnvironment m_environment;
  SharedParameterBlock m_block;  // keeps the block alive between the helpers
};

}  // namespace

TEST_F(SharedParameterBlockTest, SetsReplacesAndRemovesEntriesInProductOrder) {
  ASSERT_TRUE(m_block.setProductParams(u"b", u"y=2"));
  ASSERT_TRUE(m_block.setProductParams(u"a", u"x=1&z=3"));
  EXPECT_EQ(m_block.text(), u"a=x=1&z=3---b=y=2");
  EXPECT_EQ(m_block.productParams(u"a"), u"x=1&z=3");
  ASSERT_TRUE(m_block.setProductParams(u"a", u"x=9"));
  EXPECT_EQ(m_block.text(), u"a=x=9---b=y=2");
  ASSERT_TRUE(m_block.setProductParams(u"a", u""));
  EXPECT_EQ(m_block.text(), u"b=y=2");
  EXPECT_EQ(m_block.productParams(u"a"), u"");
}

TEST_F(SharedParameterBlockTest, EmptyParamsOfTheOnlyEntryClearTheBlock) {
  m_block.setProductParams(u"a", u"x=1");
  m_block.setProductParams(u"a", u"");
  EXPECT_EQ(m_block.text(), u"");
}

TEST_F(SharedParameterBlockTest, EmptyParamsOnAnEmptyBlockWriteTheBareName) {
  m_block.setProductParams(u"a", u"");
  EXPECT_EQ(m_block.text(), u"a=");
  EXPECT_EQ(m_block.productParams(u"a"), u"");
}

TEST_F(SharedParameterBlockTest, ProductNameWithEqualsSignCannotBeFoundAgain) {
  m_block.setProductParams(u"p=q", u"x=1");
  EXPECT_EQ(m_block.productParams(u"p=q"), u"");
  EXPECT_EQ(m_block.productParams(u"p"), u"q=x=1");
}

TEST_F(SharedParameterBlockTest, TextThatWouldNotFitKeepsThePreviousOne) {
  m_block.setProductParams(u"a", u"x=1");
  const std::u16string fits(SharedParameterBlock::kTextUnits - 1 - 12, u'v');  // after "a=x=1---b=k="
  const std::u16string tooLong(SharedParameterBlock::kTextUnits, u'v');
  EXPECT_FALSE(m_block.setProductParams(u"b", tooLong));
  EXPECT_EQ(m_block.text(), u"a=x=1");
  EXPECT_TRUE(m_block.setProductParams(u"b", u"k=" + fits));
  EXPECT_EQ(m_block.text().size(), SharedParameterBlock::kTextUnits - 1);
  EXPECT_FALSE(m_block.setProductParams(u"c", u"k=1"));
}

TEST_F(SharedParameterBlockTest, TwoProcessesLeaveBothEntries) {
  ChildProcess a(Helper(), {"set", "a", "x=1"});
  ASSERT_EQ(a.exitCode(kHelperTime), 0);
  ChildProcess b(Helper(), {"set", "b", "y=2"});
  ASSERT_EQ(b.exitCode(kHelperTime), 0);
  EXPECT_EQ(m_block.text(), u"a=x=1---b=y=2");
}


TEST_F(SharedParameterBlockTest, ConcurrentProcessesLoseNoUpdate) {
  constexpr int kUpdates = 300;
  ChildProcess a(Helper(), {"stress", "a", std::to_string(kUpdates)});
  ChildProcess b(Helper(), {"stress", "b", std::to_string(kUpdates)});
  EXPECT_EQ(a.readLine(kHelperTime), "lost 0");
  EXPECT_EQ(b.readLine(kHelperTime), "lost 0");
  EXPECT_EQ(a.exitCode(kHelperTime), 0);
  EXPECT_EQ(b.exitCode(kHelperTime), 0);
  const std::u16string last = winport::Utf8ToUtf16("n=" + std::to_string(kUpdates));
  EXPECT_EQ(m_block.text(), u"a=" + last + u"---b=" + last);
}

TEST_F(SharedParameterBlockTest, AProcessKilledWhileHoldingTheLockBlocksNobody) {
  m_block.setProductParams(u"a", u"x=1");
  ChildProcess holder(Helper(), {"hold"});
  ASSERT_EQ(holder.readLine(kHelperTime), "locked");
  holder.kill();
  ASSERT_EQ(holder.exitCode(kHelperTime), -1);
  ChildProcess writer(Helper(), {"set", "b", "y=2"});
  EXPECT_EQ(writer.exitCode(kHelperTime), 0);
  EXPECT_EQ(m_block.text(), u"a=x=1---b=y=2");
}

// A process stopped while it holds the block's lock: every export that needs the block waits for
// the bound and goes on with the process's own copy; the stall is said once.
TEST_F(SharedParameterBlockTest, ALockThatIsNeverLetGoCostsEachCallTheBoundAndIsLoggedOnce) {
  constexpr int kCallsOnTheBlock = 7;  // two sets, four reports, the read at the end
  m_block.setProductParams(u"veyo", u"x=0");
  ChildProcess holder(Helper(), {"hold", "stop"});
  ASSERT_EQ(holder.readLine(kHelperTime), "locked");
  ChildProcess::Options options;
  options.environment = {"STATPOST_LOG=1"};
  ChildProcess user(Helper(), {"exports"}, options);
  const std::optional<std::string> output = user.readToEnd(kHelperTime);  // for ever without a bound
  holder.kill();
  // Gone for good before this process takes the lock (a holder dying while the lock is waited for
  // is not what this test is about).
  ASSERT_EQ(holder.exitCode(kHelperTime), -1);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(user.exitCode(kHelperTime), 0);
  int stalls = 0;
  long long waited = 0;
  std::istringstream lines(*output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("its lock was not let go within 2000 ms") != std::string::npos) ++stalls;
    const std::size_t space = line.find(' ');
    if (line.rfind("statpost:", 0) != 0 && space != std::string::npos && std::isdigit(line[space + 1])) {
      waited += std::stoll(line.substr(space + 1));
    }
  }
  EXPECT_EQ(stalls, 1) << *output;
  // Each timed export waited again (clocks may differ a little); the read at the end is not timed.
  EXPECT_GE(waited, (kCallsOnTheBlock - 1) * SharedParameterBlock::kLockWait.count() * 9 / 10) << *output;
  EXPECT_NE(output->find("params [x=2]\ndone\n"), std::string::npos) << *output;  // its own copy
  EXPECT_EQ(m_block.text(), u"veyo=x=0");
}

// A holder keeps the lock past the bound, then lets it go or dies. The call that waited works on
// the process's own copy; the next call takes the lock again and writes what was set meanwhile, and
// from then on the processes see each other's values again.
TEST_F(SharedParameterBlockTest, ALockHeldPastTheBoundIsTakenAgainByTheNextCall) {
  struct Stall {
    const char* how;
    bool holderDies;
  };
  for (const Stall& stall : {Stall {"the holder lets go", false}, Stall {"the holder dies", true}}) {
    ChildProcess a(Helper(), {"serve"});
    ChildProcess b(Helper(), {"serve"});
    ASSERT_EQ(Ask(a, "start a"), "1") << stall.how;
    ASSERT_EQ(Ask(b, "start b"), "1") << stall.how;
    ASSERT_EQ(Ask(a, "set x=1"), "set") << stall.how;
    ASSERT_EQ(Ask(b, "set y=2"), "set") << stall.how;

    ChildProcess holder(Helper(), {"hold"});
    ASSERT_EQ(holder.readLine(kHelperTime), "locked") << stall.how;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Ask(a, "set x=3"), "set") << stall.how;
    EXPECT_GE(std::chrono::steady_clock::now() - start, SharedParameterBlock::kLockWait * 9 / 10) << stall.how;
    if (stall.holderDies) {
      holder.kill();
      ASSERT_EQ(holder.exitCode(kHelperTime), -1) << stall.how;
    } else {
      ASSERT_TRUE(holder.writeLine("go")) << stall.how;
      ASSERT_EQ(holder.readLine(kHelperTime), "let go") << stall.how;
    }

    EXPECT_EQ(Ask(a, "text"), "[a=x=3---b=y=2]") << stall.how;
    EXPECT_EQ(Ask(b, "text"), "[a=x=3---b=y=2]") << stall.how;  // A's value reached B
    ASSERT_EQ(Ask(b, "set y=4"), "set") << stall.how;
    EXPECT_EQ(Ask(a, "text"), "[a=x=3---b=y=4]") << stall.how;  // and A reads B's
  }
}

namespace {

// The test process holds no block here, so what a block lives through is up to the helpers.
class SharedParameterBlockLifetime : public ::testing::Test {
 protected:
  static bool NameExists() {
    const int fd = shm_open(SharedParameterBlock::DefaultName().c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  statpost_test::StatpostEnvironment m_environment;
};

}  // namespace

TEST_F(SharedParameterBlockLifetime, OutlivesTheShutDownOfOneProcessWhileAnotherLives) {
  ChildProcess b(Helper(), {"serve"});
  ASSERT_EQ(Ask(b, "start b"), "1");
  ChildProcess a(Helper(), {"set", "a", "x=1"});  // starts, sets, shuts down and ends
  ASSERT_EQ(a.exitCode(kHelperTime), 0);
  ASSERT_EQ(Ask(b, "set y=2"), "set");
  EXPECT_EQ(Ask(b, "text"), "[a=x=1---b=y=2]");
  // A process that has shut the library down still keeps the block.
  ASSERT_EQ(Ask(b, "shutdown"), "shut down");
  ChildProcess c(Helper(), {"set", "c", "z=3"});
  ASSERT_EQ(c.exitCode(kHelperTime), 0);
  EXPECT_EQ(Ask(b, "text"), "[a=x=1---b=y=2---c=z=3]");
}

TEST_F(SharedParameterBlockLifetime, TheLastProcessToEndRemovesTheBlock) {
  ChildProcess b(Helper(), {"serve"});
  ASSERT_EQ(Ask(b, "start b"), "1");
  ASSERT_EQ(Ask(b, "set y=2"), "set");
  ASSERT_EQ(Ask(b, "shutdown"), "shut down");
  EXPECT_TRUE(NameExists());
  b.closeInput();
  ASSERT_EQ(b.exitCode(kHelperTime), 0);
  EXPECT_FALSE(NameExists());
  SharedParameterBlock fresh;
  EXPECT_EQ(fresh.text(), u"");
}

// A last holder killed before it could remove the block leaves it behind; the next process to take
// it finds it zero, as at a first load.
TEST_F(SharedParameterBlockLifetime, WhatAKilledLastHolderLeftStartsAgainFromZero) {
  ChildProcess b(Helper(), {"serve"});
  ASSERT_EQ(Ask(b, "start b"), "1");
  ASSERT_EQ(Ask(b, "set y=2"), "set");
  b.kill();
  ASSERT_EQ(b.exitCode(kHelperTime), -1);
  EXPECT_TRUE(NameExists());
  SharedParameterBlock fresh;
  EXPECT_EQ(fresh.text(), u"");
  EXPECT_TRUE(fresh.setProductParams(u"a", u"x=1"));
  ChildProcess reader(Helper(), {"serve"});
  EXPECT_EQ(Ask(reader, "text"), "[a=x=1]");
}

namespace {

struct PlantedObject {
  const char* what;
  off_t size;
  unsigned char fill;  // of its first bytes; the rest stays zero
};

const PlantedObject kPlanted[] = {
    {"too small", 100, 0x5A},
    {"1 GiB of zeros", off_t {1} << 30, 0},
    {"garbage of the right size", 0, 0xA7},  // 0: the size of a block
    {"zeros of the right size", 0, 0},
};

// Puts an object under the block's name, as a broken or hostile program could; with a hold on it
// (a flock operation, 0 for none), as a process that used it would keep.
winport::ScopedFd Plant(const PlantedObject& planted, int hold) {
  winport::ScopedFd fd(shm_open(SharedParameterBlock::DefaultName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  const off_t size = planted.size != 0 ? planted.size : static_cast<off_t>(SharedParameterBlock::ObjectSize());
  if (!fd || ftruncate(fd.get(), size) != 0) return {};
  const std::vector<unsigned char> bytes(std::min<std::size_t>(static_cast<std::size_t>(size), 1 << 16), planted.fill);
  if (pwrite(fd.get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  if (hold != 0 && flock(fd.get(), hold) != 0) return {};
  return fd;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

// Another process holds a block that is no parameter block, or keeps one to itself for good: this
// process gives it up (at once, or after the bound), says so once, and keeps its parameters to
// itself from then on.
TEST(SharedParameterBlockAccess, AnUnusableBlockIsGivenUpAndLoggedOnce) {
  std::vector<std::pair<PlantedObject, int>> cases;
  for (const PlantedObject& planted : kPlanted) cases.emplace_back(planted, LOCK_SH);
  cases.emplace_back(PlantedObject {"a block kept to itself", 0, 0}, LOCK_EX);
  for (const auto& [planted, hold] : cases) {
    statpost_test::StatpostEnvironment environment;
    environment.home().setEnv("STATPOST_LOG", "1");
    const winport::ScopedFd other = Plant(planted, hold);
    ASSERT_TRUE(other) << planted.what;
    SharedParameterBlock block;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(block.attach()) << planted.what;
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(block.setProductParams(u"a", u"n=" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
      EXPECT_FALSE(block.attach());
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "cannot be used"), 1) << planted.what << ": " << log;
    EXPECT_EQ(block.productParams(u"a"), u"n=4") << planted.what;
    struct stat status {};
    ASSERT_EQ(fstat(other.get(), &status), 0);
    const off_t plantedSize = planted.size != 0 ? planted.size : static_cast<off_t>(SharedParameterBlock::ObjectSize());
    EXPECT_EQ(status.st_size, plantedSize) << planted.what;  // left as it was
  }
}

// The same objects with nobody holding them are leftovers: the first process to take one sets it up
// afresh.
TEST(SharedParameterBlockAccess, ALeftoverNobodyHoldsIsSetUpAfresh) {
  for (const PlantedObject& planted : kPlanted) {
    statpost_test::StatpostEnvironment environment;
    ASSERT_TRUE(Plant(planted, 0)) << planted.what;
    SharedParameterBlock block;
    ASSERT_TRUE(block.attach()) << planted.what;
    EXPECT_EQ(block.text(), u"") << planted.what;
    ASSERT_TRUE(block.setProductParams(u"a", u"x=1"));
    ChildProcess other(Helper(), {"set", "b", "y=2"});
    ASSERT_EQ(other.exitCode(kHelperTime), 0);
    EXPECT_EQ(block.text(), u"a=x=1---b=y=2") << planted.what;
  }
}

TEST(SharedParameterBlockAccess, ABlockOthersCanReadIsNotUsed) {
  statpost_test::StatpostEnvironment environment;
  const std::string name = std::getenv("STATPOST_SHM_NAME");
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0644), 0);  // whatever the umask made of it
  ASSERT_EQ(ftruncate(fd, 1 << 16), 0);
  close(fd);
  SharedParameterBlock block;
  EXPECT_FALSE(block.attach());
  // The parameters then stay with this process.
  EXPECT_TRUE(block.setProductParams(u"a", u"x=1"));
  EXPECT_EQ(block.productParams(u"a"), u"x=1");
}
