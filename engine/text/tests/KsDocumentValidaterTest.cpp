/*
 * Checks the fixed answers of the validater's three checks for a given value. The registry must
 * find the class by name, with its type id, and its factory must make one with value 0.
 */
#include <gtest/gtest.h>

#include "core/ClassRegistry.h"
#include "text/KsDocumentValidater.h"

TEST(KsDocumentValidaterTest, ItsChecksAnswerFalseTrueTrue) {
  const KsDocumentValidater validater(5);
  EXPECT_EQ(validater.value(), 5);
  EXPECT_FALSE(validater.firstCheck());
  EXPECT_TRUE(validater.secondCheck());
  EXPECT_TRUE(validater.thirdCheck());
}

TEST(KsDocumentValidaterTest, TheClassFactoryMakesOneWithValueZero) {
  const ClassRecord* record = ClassRegistry::instance()->findByName(KsString("KsDocumentValidater"));
  ASSERT_EQ(record, KsDocumentValidater::staticClassRecord());
  EXPECT_EQ(record->typeId(), ksTypeId("DVER"));
  auto* made = static_cast<KsDocumentValidater*>(record->create());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value(), 0);
  EXPECT_FALSE(made->firstCheck());
  // The factory allocates with new, so the test deletes it.
  delete made;
}
