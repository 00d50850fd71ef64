/*
 * Tests the factory table with a component that counts its live objects and references. It checks
 * that a made component reaches the caller with one reference. It also checks that removed or
 * unknown names, and components without IUnk_UUID, fail with a null out-value, and that no object
 * outlives the test.
 */
#include "ksbase/KsComponentRegistry.h"

#include <gtest/gtest.h>

namespace {

// Counts the live objects so that a test sees every reference given back.
struct CountedComponent : ksComponentBase {
  static int alive;
  long refs { 0 };
  bool answersUnknown { true };
  CountedComponent() { ++alive; }
  virtual ~CountedComponent() { --alive; }
  long addRef() override { return ++refs; }
  long release() override {
    const long left = --refs;
    // Deletes itself at zero, so alive drops as soon as the last reference is given back.
    if (left == 0) delete this;
    return left;
  }
  bool queryInterface(const char* name, void** out) override {
    *out = nullptr;
    // With answersUnknown false it refuses every name, which coCreateComInstance counts as a
    // failure.
    if (!answersUnknown || !ksIsSameIID(name, IUnk_UUID)) return false;
    *out = this;
    addRef();
    return true;
  }
  int reserved() override { return 0; }
};
int CountedComponent::alive = 0;

ksComponentBase* makeCounted(bool answersUnknown) {
  auto* object = new CountedComponent;
  object->answersUnknown = answersUnknown;
  // The factory's one reference, which the registry adopts.
  object->addRef();
  return object;
}

TEST(KsComponentRegistryTest, MakesRegisteredComponentsByName) {
  ksRegisterComponentFactory("test.counted", [] { return makeCounted(true); });
  void* out = nullptr;
  ASSERT_TRUE(coCreateComInstance("test.counted", &out));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(CountedComponent::alive, 1);
  // References go 1 from the factory, 2 after queryInterface, and 1 once the registry drops its
  // own, so this release reaches 0.
  EXPECT_EQ(static_cast<ksComponentBase*>(out)->release(), 0);  // the caller holds the only reference
  EXPECT_EQ(CountedComponent::alive, 0);
  ksRegisterComponentFactory("test.counted", nullptr);
  EXPECT_FALSE(coCreateComInstance("test.counted", &out));
  EXPECT_EQ(out, nullptr);
}

TEST(KsComponentRegistryTest, RefusesUnknownNamesAndComponentsWithoutTheBaseInterface) {
  // A non-null start value shows that a failed call clears out.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_FALSE(coCreateComInstance("test.nothing", &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(coCreateComInstance(nullptr, &out));
  EXPECT_FALSE(coCreateComInstance("test.nothing", nullptr));
  ksRegisterComponentFactory("test.mute", [] { return makeCounted(false); });
  EXPECT_FALSE(coCreateComInstance("test.mute", &out));
  EXPECT_EQ(CountedComponent::alive, 0);  // the refused object was released
  // A factory that returns null fails before queryInterface could be called.
  ksRegisterComponentFactory("test.null", [] { return static_cast<ksComponentBase*>(nullptr); });
  EXPECT_FALSE(coCreateComInstance("test.null", &out));
  ksRegisterComponentFactory("test.mute", nullptr);
  ksRegisterComponentFactory("test.null", nullptr);
}

}  // namespace
