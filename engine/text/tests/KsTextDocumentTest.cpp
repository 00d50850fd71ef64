/*
 * Checks KsTextDocument as a holder of text and formats. It covers its starting text, fragment and
 * block lists, default formats and cursors, and that it deletes every format pointer in its lists.
 * It also checks that its readers clamp bad fragment starts and positions into the text, and that
 * the text classes are found in the registry by name and by type id. The lists are edited straight
 * through their accessors, so tests can plant out-of-order or out-of-range values that the readers
 * must guard against.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/ClassRegistry.h"
#include "text/KsCharFormat.h"
#include "text/KsTextDocument.h"
#include "text/KsTextFormat.h"

namespace {

// Counts its destructions, to see who deletes formats.
template <typename Format>
class Counted : public Format {
 public:
  // Keeps the caller's counter, which must outlive every Counted object.
  explicit Counted(int* deleted) : m_deleted(deleted) {}
  // Each destruction adds one, so the counter ends at the number of these formats that were
  // deleted.
  ~Counted() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

}  // namespace

TEST(KsTextDocumentTest, StartsEmptyWithOneFragmentOneBlockAndDefaultFormats) {
  const KsTextDocument document;
  EXPECT_TRUE(document.text().isEmpty());
  EXPECT_EQ(document.fragmentStarts(), std::vector<int> {0});
  EXPECT_EQ(document.fragmentFormats(), std::vector<int> {0});
  ASSERT_EQ(document.charFormats().size(), 1u);
  EXPECT_EQ(document.charFormats()[0]->classRecord(), KsCharFormat::staticClassRecord());
  EXPECT_EQ(document.charFormats()[0]->textStyle().family(), KsTextStyle::defaultStyle().family());
  EXPECT_EQ(document.charFormats()[0]->textStyle().pixelSize(), KsTextStyle::defaultStyle().pixelSize());
  EXPECT_EQ(document.blockStarts(), std::vector<int> {0});
  EXPECT_EQ(document.blockFormats(), std::vector<int> {0});
  ASSERT_EQ(document.textFormats().size(), 1u);
  EXPECT_FALSE(document.textFormats()[0]->isWidthDependent());
  EXPECT_EQ(document.textFormats()[0]->value(), 0);
  EXPECT_EQ(document.firstTextFormat(), document.textFormats()[0]);
  EXPECT_EQ(document.cursor().position(), 0);
  EXPECT_EQ(document.anchor().position(), 0);
  EXPECT_EQ(document.cursor().document(), &document);
  EXPECT_EQ(document.anchor().document(), &document);
}

TEST(KsTextDocumentTest, DeletesEveryFormatItHolds) {
  int deleted = 0;
  {
    KsTextDocument document;
    // The document gets raw pointers and the test never deletes them, so only the document's
    // destruction can bring the count to 3.
    document.charFormats().push_back(new Counted<KsCharFormat>(&deleted));
    document.charFormats().push_back(new Counted<KsCharFormat>(&deleted));
    document.textFormats().push_back(new Counted<KsTextFormat>(&deleted));
  }
  EXPECT_EQ(deleted, 3);
}

TEST(KsTextDocumentTest, ReadersSeeFragmentsAndPositionsClampedToTheText) {
  KsTextDocument document;
  document.text() = KsString(u"abcdef");
  // The starts break every rule: -2 is before the text, 3 comes after a larger start, and 50 is
  // past the six characters.
  document.fragmentStarts() = {-2, 4, 3, 50};
  struct Case {
    int fragment;
    int start;
    int end;
  };
  // Traced: fragment 0 starts at -2, clamped to 0, and ends at the next start, 4. Fragment 1
  // starts at 4, and its end is held at its start because the next start, 3, is smaller. Fragment
  // 2 runs from 3 to 50, clamped to 6. Fragment 3 at 50 becomes 6 to 6, and indexes 4 and -1 past
  // the list also give 6 to 6.
  const Case cases[] = {{0, 0, 4}, {1, 4, 4}, {2, 3, 6}, {3, 6, 6}, {4, 6, 6}, {-1, 6, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(document.fragmentStart(c.fragment), c.start) << c.fragment;
    EXPECT_EQ(document.fragmentEnd(c.fragment), c.end) << c.fragment;
  }
  document.cursor().setPosition(-1);
  document.anchor().setPosition(7);
  // Positions are clamped to 0 to text length: -1 becomes 0 and 7 becomes 6.
  EXPECT_EQ(document.clampedPosition(document.cursor()), 0);
  EXPECT_EQ(document.clampedPosition(document.anchor()), 6);
  document.textFormats().clear();
  // With no text formats, the reader gives null instead of reading an empty list.
  EXPECT_EQ(document.firstTextFormat(), nullptr);
}

TEST(KsTextDocumentTest, TextClassesAreRegisteredWithTheirTypeIds) {
  struct Case {
    const char* name;
    const ClassRecord* record;
    int typeId;
  };
  const Case cases[] = {{"KsTextCursor", KsTextCursor::staticClassRecord(), ksTypeId("KTCR")},
                        {"KsCharFormat", KsCharFormat::staticClassRecord(), ksTypeId("CFMT")},
                        {"KsTextFormat", KsTextFormat::staticClassRecord(), ksTypeId("TFAT")},
                        {"KsTextDocument", KsTextDocument::staticClassRecord(), ksTypeId("TDNT")}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClassRegistry::instance()->findByName(KsString(c.name)), c.record) << c.name;
    EXPECT_EQ(ClassRegistry::instance()->findById(c.typeId), c.record) << c.name;
    // Each record's factory makes a new object that the caller owns and must delete.
    KsRttiObject* made = c.record->create();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(made->classRecord(), c.record) << c.name;
    delete made;
  }
}
