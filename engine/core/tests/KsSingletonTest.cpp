#include <gtest/gtest.h>

#include "core/KsSingleton.h"
#include "support/ProbeRun.h"

TEST(KsSingleton, EngineObjectsOutlivingTheServicesAtExitEndCleanly) {
  const engine_testing::ProbeResult result = engine_testing::RunProbe("engine_exit_probe", {});
  EXPECT_EQ(result.lines, std::vector<std::string> {"ready"});
  EXPECT_EQ(result.exitStatus, 0);
}

namespace {

struct Counted {
  Counted() { ++made; }
  static inline int made = 0;
};

}  // namespace

TEST(KsSingleton, MadeOnceOnFirstUse) {
  EXPECT_EQ(KsSingleton<Counted>::existing(), nullptr);
  Counted* first = KsSingleton<Counted>::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KsSingleton<Counted>::instance(), first);
  EXPECT_EQ(KsSingleton<Counted>::existing(), first);
  EXPECT_EQ(Counted::made, 1);
}
