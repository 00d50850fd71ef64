#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "SharedParameterBlock.h"
#include "kernel/TextConversion.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

using ks_testing::ChildProcess;
using vp::tally::SharedParameterBlock;

namespace {

constexpr auto kHelperTime = std::chrono::seconds(60);

std::string Helper() { return (ks_testing::BinDir() / "statpost_helper").string(); }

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

TEST_F(SharedParameterBlockTest, TheLastProcessToDetachRemovesTheBlock) {
  m_block.setProductParams(u"a", u"x=1");
  m_block.detach();
  SharedParameterBlock fresh;
  EXPECT_EQ(fresh.text(), u"");  // zero when made again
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
