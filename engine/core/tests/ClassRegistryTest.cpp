#include <gtest/gtest.h>

#include "core/ClassRegistry.h"
#include "core/KsApplication.h"
#include "support/StandInClasses.h"

using engine_testing::FirstSharedId;
using engine_testing::SecondSharedId;
using engine_testing::StandInFrame;
using engine_testing::StandInItem;
using engine_testing::StandInWidget;

TEST(ClassRegistry, StaticRegistrationFindsTheFrameChainByName) {
  // Nothing in this test touches the classes before the look-up: the header's registration did it.
  const ClassRecord* frame = ClassRegistry::instance()->findByName(KsString("StandInFrame"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame, StandInFrame::staticClassRecord());
  EXPECT_EQ(frame->base(), StandInWidget::staticClassRecord());
  EXPECT_TRUE(frame->inherits(StandInItem::staticClassRecord()));
  EXPECT_TRUE(frame->inherits(KsRttiObject::staticClassRecord()));
  // The frame's id leads to the same record as its name.
  EXPECT_EQ(ClassRegistry::instance()->findById(engine_testing::kStandInFrameId), frame);
  EXPECT_TRUE(ClassRegistry::instance()->containsName(KsString("StandInItem"))) << "bases are registered too";
}

TEST(ClassRegistry, SecondClassWithATakenIdIsNotRegisteredYetAnswersItsRecord) {
  const ClassRegistry* registry = ClassRegistry::instance();
  // FirstSharedId came first and owns the shared id; SecondSharedId was turned away as a whole, so
  // its name is absent too.
  EXPECT_EQ(registry->findById(engine_testing::kSharedId), FirstSharedId::staticClassRecord());
  EXPECT_EQ(registry->findByName(KsString("FirstSharedId")), FirstSharedId::staticClassRecord());
  EXPECT_FALSE(registry->containsName(KsString("SecondSharedId")));
  EXPECT_EQ(registry->findByName(KsString("SecondSharedId")), nullptr);

  // Being refused registration does not stop the record from creating objects.
  KsRttiObject* second = SecondSharedId::staticClassRecord()->create();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->classRecord(), SecondSharedId::staticClassRecord());
  EXPECT_TRUE(second->isKindOf(StandInFrame::staticClassRecord()));
  EXPECT_TRUE(second->isKindOf(KsString("StandInWidget")));
  EXPECT_FALSE(second->isKindOf(KsString("SecondSharedId"))) << "only registered names are known";
  delete second;
}

TEST(ClassRegistry, RegisteringATakenNameOrIdChangesNothing) {
  ClassRegistry* registry = ClassRegistry::instance();
  const ClassRecord* application = KsApplication::staticClassRecord();
  // A taken name with a fresh id adds neither, so the fresh id stays unknown.
  registry->registerClass(StandInItem::staticClassRecord(), KsString("KsApplication"), ksTypeId("ZZZ1"));
  EXPECT_EQ(registry->findByName(KsString("KsApplication")), application);
  EXPECT_FALSE(registry->containsId(ksTypeId("ZZZ1")));
  // A fresh name with a taken id is refused the same way.
  registry->registerClass(StandInItem::staticClassRecord(), KsString("NewName"), ksTypeId("KAPP"));
  EXPECT_FALSE(registry->containsName(KsString("NewName")));
  EXPECT_EQ(registry->findById(ksTypeId("KAPP")), application);
}

TEST(ClassRegistry, UnknownNamesAndIdsGiveNothing) {
  const ClassRegistry* registry = ClassRegistry::instance();
  EXPECT_EQ(registry->findByName(KsString("NeverDeclared")), nullptr);
  EXPECT_FALSE(registry->containsId(ksTypeId("NONE")));
  EXPECT_EQ(registry->findById(ksTypeId("NONE")), nullptr);
  // isKindOf by an unknown name is false even for a live object.
  const StandInItem item;
  EXPECT_FALSE(item.isKindOf(KsString("NeverDeclared")));
}
