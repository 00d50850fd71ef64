/*
 * Checks class records: four-character type ids, counter ids for records built without a code, the
 * base chain behind inherits, and creation and allocation through the memory pool.
 */
#include <gtest/gtest.h>

#include "core/ClassRecord.h"
#include "core/KsApplication.h"
#include "core/KsRttiObject.h"
#include "core/MemoryPool.h"
#include "window/KsWindow.h"

TEST(ClassRecord, TypeIdsPutTheFirstCharacterHighest) {
  // The expected constant is the four characters packed with the first one in the highest byte.
  EXPECT_EQ(ksTypeId("ITEM"), 0x4954454D);
  EXPECT_EQ(KsApplication::staticClassRecord()->typeId(), ksTypeId("KAPP"));
  EXPECT_EQ(KsApplication::staticClassRecord()->name(), KsString(u"KsApplication"));
}

TEST(ClassRecord, RecordsWithoutACodeTakeConsecutiveCounterIds) {
  // Records built back to back must get ids above zero and exactly one apart.
  const ClassRecord first("FirstCounted", 0, nullptr, KsRttiObject::staticClassRecord(), 8);
  const ClassRecord second("SecondCounted", 0, nullptr, KsRttiObject::staticClassRecord(), 8);
  EXPECT_GT(first.typeId(), 0);
  EXPECT_EQ(second.typeId(), first.typeId() + 1);
}

TEST(ClassRecord, InheritsFollowsTheBaseChain) {
  const ClassRecord* application = KsApplication::staticClassRecord();
  EXPECT_EQ(application->base(), KsRttiObject::staticClassRecord());
  EXPECT_TRUE(application->inherits(application));
  EXPECT_TRUE(application->inherits(KsRttiObject::staticClassRecord()));
  EXPECT_FALSE(application->inherits(KsWindow::staticClassRecord()));
  EXPECT_FALSE(KsRttiObject::staticClassRecord()->inherits(application));
}

TEST(ClassRecord, CreatesThroughTheFactoryOnThePool) {
  // A class with no factory answers null instead of an object.
  EXPECT_EQ(KsWindow::staticClassRecord()->create(), nullptr) << "no factory";
  KsRttiObject* object = KsApplication::staticClassRecord()->create();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->classRecord(), KsApplication::staticClassRecord());
  KsApplication* application = ksCast<KsApplication>(object);
  ASSERT_NE(application, nullptr);
  // The factory-made object becomes the application instance, and deleting it clears that again.
  EXPECT_EQ(KsApplication::instance(), application);
  EXPECT_EQ(ksCast<KsWindow>(object), nullptr);
  delete object;  // through the root: the whole object goes back to the pool
  EXPECT_EQ(KsApplication::instance(), nullptr);

  void* block = KsApplication::staticClassRecord()->allocate();
  // A raw block from allocate is at least as large as the class it is meant for.
  EXPECT_GE(mp_size(block), static_cast<unsigned>(sizeof(KsApplication)));
  KsApplication::staticClassRecord()->deallocate(block);
}
