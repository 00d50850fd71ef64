/*
 * Tests KsDynamicProperties. A name whose registered accessor applies to the object goes through
 * the class's setter and getter, converted to double. Any other name, or an object the accessor
 * does not apply to, is kept in a per-object map, where a null value still counts as present. The
 * registry is process-wide, so a test that replaces an accessor puts the original back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/KsDynamicProperties.h"
#include "core/PropertyRegistry.h"
#include "support/StandInClasses.h"

using engine_testing::StandInFrame;
using engine_testing::StandInItem;
using engine_testing::StandInWidget;

namespace {

const KsString kOpacity("opacity");

// Registers "opacity" the way the widget item does, for the stand-in widget and its subclasses.
void RegisterWidgetOpacity() {
  PropertyRegistry::instance()->registerProperty(
      kOpacity, std::make_unique<KsDoublePropertyAccessor<StandInWidget>>(&StandInItem::setOpacity, &StandInItem::opacity));
}

}  // namespace

TEST(KsDynamicProperties, TypedPropertyConvertsTheValueThroughToDouble) {
  RegisterWidgetOpacity();
  StandInFrame frame;
  KsDynamicProperties properties;
  // An int 1 arrives as 1.0 through the accessor.
  properties.setProperty(&frame, kOpacity, KsVariant(1));
  EXPECT_EQ(frame.opacity(), 1.0);
  properties.setProperty(&frame, kOpacity, KsVariant(0.25F));
  EXPECT_EQ(frame.opacity(), 0.25);
  const KsVariant read = properties.property(&frame, kOpacity);
  EXPECT_EQ(read.type(), KsVariant::Double);
  EXPECT_EQ(read.exactDouble(), 0.25);
  EXPECT_TRUE(properties.hasProperty(&frame, kOpacity));
}

TEST(KsDynamicProperties, TypedPropertyOfAnotherClassGoesToTheObjectsOwnMap) {
  RegisterWidgetOpacity();
  StandInItem item;  // the base class: the widget's setter must not be called on it
  KsDynamicProperties properties;
  // Before any set, neither the accessor nor the map knows the name for a plain item.
  EXPECT_FALSE(properties.hasProperty(&item, kOpacity));
  properties.setProperty(&item, kOpacity, KsVariant(0.5));
  // The item's own opacity keeps 1.0; the 0.5 lives only in the map.
  EXPECT_EQ(item.opacity(), 1.0);
  EXPECT_EQ(properties.property(&item, kOpacity).exactDouble(), 0.5);
  EXPECT_TRUE(properties.hasProperty(&item, kOpacity));
}

TEST(KsDynamicProperties, UnknownNameIsNullAndAbsentAndANullValueKeepsTheName) {
  StandInItem item;
  KsDynamicProperties properties;
  const KsString name("neverSet");
  EXPECT_TRUE(properties.property(&item, name).isNull());
  EXPECT_FALSE(properties.hasProperty(&item, name));
  properties.setProperty(&item, name, KsVariant(KsString("x")));
  // Setting a null value stores it rather than removing the name.
  properties.setProperty(&item, name, KsVariant());
  EXPECT_TRUE(properties.hasProperty(&item, name));
  EXPECT_TRUE(properties.property(&item, name).isNull());
}

namespace {

double g_replacedValue = 0;


class ReplacingAccessor final : public KsPropertyAccessor {
 public:
  ReplacingAccessor() : KsPropertyAccessor(9, StandInItem::staticClassRecord()) {}
  void set(KsRttiObject*, const KsVariant& value) const override { g_replacedValue = value.toDouble(); }
  KsVariant get(const KsRttiObject*) const override { return KsVariant(-1.0); }
};

}  // namespace

TEST(KsDynamicProperties, RegisteringASecondAccessorReplacesTheFirst) {
  RegisterWidgetOpacity();
  PropertyRegistry::instance()->registerProperty(kOpacity, std::make_unique<ReplacingAccessor>());
  StandInWidget widget;
  KsDynamicProperties properties;
  properties.setProperty(&widget, kOpacity, KsVariant(0.75));
  EXPECT_EQ(g_replacedValue, 0.75);
  // The second accessor took over, so the widget's own setter was never called.
  EXPECT_EQ(widget.opacity(), 1.0);
  EXPECT_EQ(properties.property(&widget, kOpacity).exactDouble(), -1.0);
  EXPECT_TRUE(PropertyRegistry::instance()->contains(kOpacity));
  // Restores the widget accessor for the tests that follow.
  RegisterWidgetOpacity();
}
