/*
 * Tests KsVariantAnimation blending by calling setCurrentTime on a subclass that only records
 * values, with no timer, and KsPropertyAnimation on a FakeAnimationClock, writing each value into
 * a KsGraphicsItem's named property until it stops or the item is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "animation/KsPropertyAnimation.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsGraphicsItem.h"
#include "support/FakeAnimationClock.h"

namespace {

// Keeps every value it is given.
class RecordingAnimation : public KsVariantAnimation {
 public:
  std::vector<KsVariant> values;

 protected:
  void updateCurrentValue(const KsVariant& value) override { values.push_back(value); }
};

}  // namespace

// With duration 0, time 0 already counts as the end, so the value is 9, not 1.
TEST(KsVariantAnimationTest, AZeroDurationJumpsToTheEndValue) {
  RecordingAnimation animation;
  animation.setStartValue(KsVariant(1.0));
  animation.setEndValue(KsVariant(9.0));
  animation.setDuration(0);
  animation.setCurrentTime(0);
  EXPECT_EQ(animation.currentValue().exactDouble(), 9.0);
}

// Double and int have no common interpolator, so the blend is invalid. With two ints, 125 of the
// default 250 ms is progress 0.5: 1 + 29 * 0.5 = 15.5, truncated to 15.
TEST(KsVariantAnimationTest, ValuesOfDifferentTypesBlendToNothing) {
  RecordingAnimation animation;
  animation.setStartValue(KsVariant(1.0));
  animation.setEndValue(KsVariant(30));
  animation.setCurrentTime(100);
  EXPECT_EQ(animation.currentValue().type(), KsVariant::Invalid);
  animation.setStartValue(KsVariant(1));
  animation.setCurrentTime(125);
  EXPECT_EQ(animation.currentValue().exactInt(), 15);
}

// At time 343, 1 + 29 * 0.343 = 10.947 gives 10; the value reaches 30 only at time 1000.
TEST(KsVariantAnimationTest, AnIntegerValueIsTruncatedAndReachesItsEndOnlyAtTheEnd) {
  RecordingAnimation animation;
  animation.setDuration(1000);
  animation.setStartValue(KsVariant(1));
  animation.setEndValue(KsVariant(30));
  for (int time = 0; time < 1000; time += 7) {
    animation.setCurrentTime(time);
    const double exact = 1 + 29 * time / 1000.0;
    EXPECT_EQ(animation.currentValue().exactInt(), static_cast<int>(exact)) << time;
    EXPECT_LT(animation.currentValue().exactInt(), 30) << time;
  }
  animation.setCurrentTime(1000);
  EXPECT_EQ(animation.currentValue().exactInt(), 30);
}

// Each interval blends on its own: time 25 is halfway from 0 to 100, time 75 halfway from 100 to
// 0, both 50. Without key 0.5, time 75 lies between two zeros; with key 1 at 40, time 25 gives
// 0.25 * 40 = 10.
TEST(KsVariantAnimationTest, KeyValuesPickTheirIntervalAndAnInvalidValueRemovesAKey) {
  RecordingAnimation animation;
  animation.setDuration(100);
  animation.setKeyValueAt(0.0, KsVariant(0.0));
  animation.setKeyValueAt(0.5, KsVariant(100.0));
  animation.setKeyValueAt(1.0, KsVariant(0.0));
  animation.setKeyValueAt(1.5, KsVariant(7.0));
  animation.setKeyValueAt(-0.1, KsVariant(7.0));
  EXPECT_EQ(animation.keyValues().size(), 3u) << "keys outside 0 to 1 are ignored";
  animation.setCurrentTime(25);
  EXPECT_DOUBLE_EQ(animation.currentValue().exactDouble(), 50.0);
  animation.setCurrentTime(75);
  EXPECT_DOUBLE_EQ(animation.currentValue().exactDouble(), 50.0);

  animation.setKeyValueAt(0.5, KsVariant());
  EXPECT_EQ(animation.keyValues().size(), 2u);
  animation.setCurrentTime(75);
  EXPECT_DOUBLE_EQ(animation.currentValue().exactDouble(), 0.0);
  animation.setKeyValueAt(1.0, KsVariant(40.0));
  animation.setCurrentTime(25);
  EXPECT_DOUBLE_EQ(animation.currentValue().exactDouble(), 10.0) << "a key set again replaces its value";
}

// InOutQuad turns progress 0.25 into 0.125, and 0.125 * 8 = 1.
TEST(KsVariantAnimationTest, TheEasingCurveReshapesTheProgress) {
  RecordingAnimation animation;
  animation.setDuration(100);
  animation.setEasingCurve(EasingCurve(EasingCurve::InOutQuad));
  animation.setStartValue(KsVariant(0.0));
  animation.setEndValue(KsVariant(8.0));
  animation.setCurrentTime(25);
  EXPECT_DOUBLE_EQ(animation.currentValue().exactDouble(), 1.0);
}

// Integer types truncate: -10 to 0 at 0.35 is -6.5, giving -6; 10u to 20u at 0.55 is 15.5, giving
// 15. KsRect truncates halves (5.5 to 5), while KsPoint and KsSize expect them rounded up. The
// long long case spans more than 32 bits; strings have no interpolator and blend to invalid.
TEST(KsVariantAnimationTest, EachValueTypeBlendsItsOwnWay) {
  struct Case {
    KsVariant from;
    KsVariant to;
    double at;
    std::function<void(const KsVariant&)> check;
  };
  const std::vector<Case> cases = {
      {KsVariant(-10), KsVariant(0), 0.35, [](const KsVariant& v) { EXPECT_EQ(v.exactInt(), -6); }},
      {KsVariant(10u), KsVariant(20u), 0.55, [](const KsVariant& v) { EXPECT_EQ(v.toUInt(), 15u); }},
      {KsVariant(1.0f), KsVariant(2.0f), 0.5, [](const KsVariant& v) { EXPECT_FLOAT_EQ(v.toFloat(), 1.5f); }},
      {KsVariant(0LL), KsVariant(10000000000LL), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toLongLong(), 5000000000LL); }},
      {KsVariant(0ULL), KsVariant(9ULL), 0.5, [](const KsVariant& v) { EXPECT_EQ(v.toULongLong(), 4ULL); }},
      {KsVariant(KsRectF(0, 0, 10, 10)), KsVariant(KsRectF(10, 20, 30, 40)), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toRectF(), KsRectF(5, 10, 20, 25)); }},
      {KsVariant(KsRect(0, 0, 10, 10)), KsVariant(KsRect(11, 21, 31, 41)), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toRect(), KsRect(5, 10, 20, 25)); }},
      {KsVariant(KsPointF(0, 0)), KsVariant(KsPointF(3, 5)), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toPointF(), KsPointF(1.5, 2.5)); }},
      {KsVariant(KsPoint(0, 0)), KsVariant(KsPoint(3, 5)), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toPoint(), KsPoint(2, 3)) << "each half rounds up"; }},
      {KsVariant(KsSizeF(0, 0)), KsVariant(KsSizeF(4, 6)), 0.25,
       [](const KsVariant& v) { EXPECT_EQ(v.toSizeF(), KsSizeF(1, 1.5)); }},
      {KsVariant(KsSize(0, 0)), KsVariant(KsSize(3, 5)), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.toSize(), KsSize(2, 3)); }},
      {KsVariant(KsString(u"a")), KsVariant(KsString(u"b")), 0.5,
       [](const KsVariant& v) { EXPECT_EQ(v.type(), KsVariant::Invalid); }},
  };
  for (const Case& each : cases) {
    RecordingAnimation animation;
    animation.setDuration(1000);
    animation.setStartValue(each.from);
    animation.setEndValue(each.to);
    animation.setCurrentTime(static_cast<int>(each.at * 1000));
    each.check(animation.currentValue());
  }
}

// Opacity 0 to 1 over 150 ms: 60 ms gives 0.4; 100 ms more passes the end, so the value is exactly
// 1 and it stops. Deletion is deferred, so the guarded pointer still holds it and the test deletes
// it itself.
TEST(KsPropertyAnimationTest, WritesEachValueIntoTheItemsPropertyUntilItStops) {
  animation_testing::FakeAnimationClock clock;
  KsGraphicsItem item;
  auto* fade = new KsPropertyAnimation();
  fade->setTargetItem(&item);
  fade->setPropertyName(KsString(u"opacity"));
  fade->setStartValue(KsVariant(0.0));
  fade->setEndValue(KsVariant(1.0));
  fade->setDuration(150);
  const KsGuardedPtr alive(fade);
  fade->start(KsAbstractAnimation::DeleteWhenStopped);
  EXPECT_EQ(item.opacity(), 0.0) << "the first value is applied at once";
  EXPECT_EQ(fade->target(), &item);
  EXPECT_EQ(item.animations(), std::vector<KsAbstractAnimation*> {fade});

  clock.advance(60);
  EXPECT_DOUBLE_EQ(item.opacity(), 0.4);
  clock.advance(100);
  EXPECT_EQ(item.opacity(), 1.0);
  EXPECT_EQ(fade->state(), KsAbstractAnimation::Stopped);
  EXPECT_TRUE(alive) << "deleted later, not inside the tick";
  delete fade;
}

// Time 100 writes 3 (3.9 truncated). Once the item is destroyed both target pointers are null, and
// time 200 still computes 6 (6.8 truncated) into currentValue but writes nothing.
TEST(KsPropertyAnimationTest, AnItemDestroyedMidwayIsNoLongerWritten) {
  auto* item = new KsGraphicsItem();
  KsPropertyAnimation flash;
  flash.setTargetItem(item);
  flash.setPropertyName(KsString(u"flash"));
  flash.setDuration(1000);
  flash.setStartValue(KsVariant(1));
  flash.setEndValue(KsVariant(30));
  flash.setCurrentTime(100);
  EXPECT_EQ(item->property(KsString(u"flash")).exactInt(), 3);
  delete item;
  EXPECT_EQ(flash.target(), nullptr);
  EXPECT_EQ(flash.targetItem(), nullptr);
  flash.setCurrentTime(200);  // ASan: nothing written
  EXPECT_EQ(flash.currentValue().exactInt(), 6);
}
