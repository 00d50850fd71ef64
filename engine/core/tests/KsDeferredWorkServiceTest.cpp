/*
 * Tests deleteLater through KsDeferredWorkService: objects are deleted on a later timer tick, each
 * once, and the timer stops when nothing is left. flush deletes what is queued at once. Destroying
 * a KsApplication flushes again, for at most kMaxShutDownRounds rounds. Doomed logs its id in
 * g_deleted and runs onDeath from its destructor, so one deletion can schedule another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/KsApplication.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsTimerServiceWindow.h"
#include "kernel/Time.h"
#include "support/MessagePump.h"
#include "support/StandInClasses.h"

namespace {

std::vector<int> g_deleted;

class Doomed : public engine_testing::StandInItem {
 public:
  explicit Doomed(int id) : m_id(id) {}
  ~Doomed() override {
    g_deleted.push_back(m_id);
    if (onDeath) onDeath();
  }
  std::function<void()> onDeath;

 private:
  int m_id;
};

bool PumpUntil(const std::function<bool()>& done) { return engine_testing::PumpMessagesUntil(done, 2000); }

class KsDeferredWorkServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    g_deleted.clear();
    KsDeferredWorkService::start();
  }
  KsDeferredWorkService* service() { return KsDeferredWorkService::instance(); }
};

}  // namespace

TEST_F(KsDeferredWorkServiceTest, DeletesAtTheNextTickNotInsideTheCall) {
  deleteLater(new Doomed(1));
  EXPECT_TRUE(g_deleted.empty());
  EXPECT_TRUE(service()->timer().isActive());
  ASSERT_TRUE(PumpUntil([] { return !g_deleted.empty(); }));
  EXPECT_EQ(g_deleted, std::vector<int> {1});
  EXPECT_TRUE(PumpUntil([this] { return !service()->timer().isActive(); })) << "nothing left: the timer stops";
}

TEST_F(KsDeferredWorkServiceTest, TwiceScheduledOrDirectlyDeletedObjectsAreDeletedOnce) {
  auto* twice = new Doomed(1);
  auto* direct = new Doomed(2);
  deleteLater(twice);
  deleteLater(direct);
  deleteLater(twice);
  // Deleted directly, object 2 is logged first; flush then deletes only object 1, and only once,
  // though it was scheduled twice.
  delete direct;
  service()->flush();
  EXPECT_EQ(g_deleted, (std::vector<int> {2, 1}));
}

TEST_F(KsDeferredWorkServiceTest, ObjectScheduledDuringADeletionWaitsForTheFollowingTick) {
  auto* second = new Doomed(2);
  auto* first = new Doomed(1);
  first->onDeath = [second] { deleteLater(second); };
  deleteLater(first);
  service()->flush();
  EXPECT_EQ(g_deleted, std::vector<int> {1});
  // Object 2 was scheduled during this flush, so it is left for the next tick.
  EXPECT_TRUE(service()->hasPending());
  EXPECT_TRUE(service()->timer().isActive());
  const ULONGLONG before = GetTickCount64();
  ASSERT_TRUE(PumpUntil([] { return g_deleted.size() == 2; }));
  EXPECT_GE(GetTickCount64() - before, 5u) << "a tick later, not at once";
}

TEST_F(KsDeferredWorkServiceTest, ApplicationShutDownFlushesChainsButGivesUpOnEndlessOnes) {
  {
    KsApplication application;
    auto* last = new Doomed(3);
    auto* middle = new Doomed(2);
    middle->onDeath = [last] { deleteLater(last); };
    deleteLater(middle);
  }
  // The chain fits inside the shut-down rounds, so both links are gone once the scope ends.
  EXPECT_EQ(g_deleted, (std::vector<int> {2, 3}));

  // Each deletion schedules a new object: shut-down must end anyway.
  g_deleted.clear();
  Doomed* newest = nullptr;
  std::function<void()> breed;
  breed = [&breed, &newest] {
    // Each new id is the number of deletions so far, so ids run 0, 1, 2 and so on.
    newest = new Doomed(static_cast<int>(g_deleted.size()));
    newest->onDeath = breed;
    deleteLater(newest);
  };
  {
    KsApplication application;
    breed();
  }
  EXPECT_EQ(g_deleted.size(), static_cast<std::size_t>(KsDeferredWorkService::kMaxShutDownRounds));
  EXPECT_TRUE(service()->hasPending());
  // Cutting the chain first lets the last flush delete the leftover object without scheduling
  // another.
  newest->onDeath = nullptr;
  service()->flush();
}
