/*
 * Tests KsWatcherRegistry, which sets registered KsObject pointer variables to null when their
 * object is destroyed, and KsScopedWatch, which keeps such a registration for the length of a
 * scope.
 */
#include <gtest/gtest.h>

#include "core/KsObject.h"
#include "core/KsWatcherRegistry.h"

namespace {

// Returns early while its watch is still in place.
bool WatchAndReturnEarly(KsObject* object) {
  const KsScopedWatch watch(object);
  return watch.get() != nullptr;
}

}  // namespace

TEST(KsWatcherRegistry, ScopedWatchReadsNullOnceTheObjectIsDestroyed) {
  auto* object = new KsObject();
  const KsScopedWatch first(object);
  const KsScopedWatch second(object);
  delete object;
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), nullptr);
}

TEST(KsWatcherRegistry, WatchLeftByAnEarlyReturnWritesNothingLater) {
  auto* object = new KsObject();
  ASSERT_TRUE(WatchAndReturnEarly(object));
  // The scoped watch removed its entry when the function returned, so deleting the object cannot
  // write to that stale stack slot.
  EXPECT_EQ(KsWatcherRegistry::instance()->watcherCount(object), 0);
  KsObject* guard = object;
  KsWatcherRegistry::instance()->watch(&guard);
  EXPECT_EQ(KsWatcherRegistry::instance()->watcherCount(object), 1);
  delete object;
  EXPECT_EQ(guard, nullptr);
}

TEST(KsWatcherRegistry, UnwatchedVariableKeepsItsValue) {
  auto* object = new KsObject();
  KsObject* variable = object;
  KsWatcherRegistry::instance()->watch(&variable);
  // After unwatch, the registry no longer refers to variable, so deleting the object leaves the
  // old pointer in it.
  KsWatcherRegistry::instance()->unwatch(&variable);
  delete object;
  EXPECT_EQ(variable, object);
}
