/*
 * Tests KsGuardedPtr and the GuardRegistry behind it. Every pointer to an object shares one guard,
 * which reads null once the object is destroyed. Guards whose holders are all gone are reused or
 * deleted by compaction. The registry tests use private registries with fake addresses and raise a
 * guard's count by hand to mark a holder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/GuardRegistry.h"
#include "core/KsGuardedPtr.h"
#include "support/StandInClasses.h"

using engine_testing::StandInItem;

namespace {

// Registry keys only: a private registry never touches the objects it guards.
KsRttiObject* FakeObject(int i) { return reinterpret_cast<KsRttiObject*>(static_cast<std::uintptr_t>(0x10000 + 16 * i)); }

std::vector<KsRegistryGuard*> HoldGuards(GuardRegistry& registry, int count) {
  // One guard per fake object, each held once.
  std::vector<KsRegistryGuard*> guards;
  for (int i = 0; i < count; ++i) {
    guards.push_back(registry.guardFor(FakeObject(i)));
    ++guards.back()->count;
  }
  return guards;
}

}  // namespace

TEST(KsGuardedPtr, ReadsNullOnceTheObjectIsDestroyedAndSoDoCopies) {
  auto* item = new StandInItem();
  const KsGuardedPtr pointer(item);
  const KsGuardedPtr copy(pointer);
  EXPECT_EQ(pointer.get(), item);
  EXPECT_EQ(copy.get(), item);
  delete item;
  EXPECT_EQ(pointer.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  // A copy or assignment made after the deletion still reads null.
  const KsGuardedPtr copyOfDead(pointer);
  EXPECT_EQ(copyOfDead.get(), nullptr);
  KsGuardedPtr assigned;
  assigned = pointer;
  EXPECT_EQ(assigned.get(), nullptr);
}

TEST(KsGuardedPtr, StalePointerNeverReadsALaterObject) {
  auto* first = new StandInItem();
  const KsGuardedPtr stale(first);
  delete first;
  // The pool hands the same block out again, and the registry has a released guard on offer.
  auto* second = new StandInItem();
  const KsGuardedPtr fresh(second);
  EXPECT_EQ(stale.get(), nullptr);
  EXPECT_EQ(fresh.get(), second);
  delete second;
}

TEST(KsGuardedPtr, LastPointerGoneForgetsTheObjectAndItsGuardIsReused) {
  GuardRegistry registry;
  KsRegistryGuard* guard = registry.guardFor(FakeObject(1));
  ++guard->count;
  // With the only holder gone, the guard drops its object while that object still lives, and the
  // guard goes on the released list.
  registry.release(guard);
  EXPECT_EQ(guard->object, nullptr) << "forgotten while the object lives";
  EXPECT_EQ(registry.releasedCount(), 1);
  EXPECT_EQ(registry.guardFor(FakeObject(2)), guard) << "nobody holds it: reused";
  EXPECT_EQ(registry.releasedCount(), 0);
  // Object 1 is no longer known, so destroying it reports false; object 2 now has the reused
  // guard.
  EXPECT_FALSE(registry.objectDestroyed(FakeObject(1)));
  EXPECT_TRUE(registry.objectDestroyed(FakeObject(2)));
}

TEST(GuardRegistry, CompactionDeletesUnheldGuardsAndKeepsTheThreshold) {
  GuardRegistry registry;
  const std::vector<KsRegistryGuard*> guards = HoldGuards(registry, 1001);
  for (int i = 0; i < 1000; ++i) registry.objectDestroyed(FakeObject(i));
  // 1,000 released guards is not above the threshold, so nothing is compacted yet.
  EXPECT_EQ(registry.releasedCount(), 1000) << "no compaction up to the threshold";
  for (int i = 0; i < 1000; ++i) registry.release(guards[static_cast<std::size_t>(i)]);
  registry.release(guards[1000]);  // the 1,001st released guard, held by nobody
  // The 1,001st released guard passes the threshold; none is held any more, so all are deleted and
  // the threshold stays at 1,000.
  EXPECT_EQ(registry.releasedCount(), 0);
  EXPECT_EQ(registry.compactionThreshold(), 1000);
}

TEST(GuardRegistry, CompactionDoublesTheThresholdWhenEveryGuardIsHeld) {
  GuardRegistry registry;
  const std::vector<KsRegistryGuard*> guards = HoldGuards(registry, 1001);
  for (int i = 0; i < 1001; ++i) registry.objectDestroyed(FakeObject(i));
  EXPECT_EQ(registry.releasedCount(), 1001);
  // Compaction found every released guard still held, so it deleted none and doubled 1,000 to
  // 2,000.
  EXPECT_EQ(registry.compactionThreshold(), 2000);
  for (KsRegistryGuard* guard : guards) registry.release(guard);
}
