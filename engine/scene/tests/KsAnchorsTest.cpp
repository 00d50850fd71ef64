/*
 * Tests item anchors on a 200 by 100 parent holding a 40 by 20 item at the origin and a 30 by 10
 * sibling at (50, 30), plus a cousin that is a grandchild of the parent. They check edge, centre
 * and fill placement and how it follows the targets' moves and resizes. They also cover the margin
 * rules, the refusal messages captured from debug output, the limit of two anchors per direction,
 * cutting of anchor loops, and the release of targets on replacement, clearing and deletion.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/KsAnchors.h"
#include "scene/KsGraphicsItem.h"
#include "support/DebugCapture.h"

namespace {

using Line = KsAnchorLine;

// A parent with two children, and a cousin under another parent.
class AnchorsTest : public testing::Test {
 protected:
  AnchorsTest() {
    parent.setObjectName(KsString(u"parent"));
    parent.setGeometry(0, 0, 200, 100);
    item = child("item", KsRectF(0, 0, 40, 20));
    sibling = child("sibling", KsRectF(50, 30, 30, 10));
    // The cousin's own parent is an unnamed child of parent, so the cousin is neither a sibling
    // nor the parent of item.
    cousin = new KsGraphicsItem(new KsGraphicsItem(&parent));
  }

  KsGraphicsItem* child(const char* name, const KsRectF& geometry) {
    auto* made = new KsGraphicsItem(&parent);
    made->setObjectName(KsString(name));
    made->setGeometry(geometry);
    return made;
  }

  // Captures debug lines for the whole test; several tests expect either none or exactly one
  // message here.
  engine_testing::DebugCapture debug;
  KsGraphicsItem parent;
  KsGraphicsItem* item;
  KsGraphicsItem* sibling;
  KsGraphicsItem* cousin;
};

}  // namespace

TEST_F(AnchorsTest, LeftAndRightToTheParentStretchTheItemAndFollowTheParentsWidth) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeft(Line(&parent, Line::Left));
  anchors->setLeftMargin(10);
  anchors->setRight(Line(&parent, Line::Right));
  anchors->setRightMargin(10);
  // The width is 200 - 10 - 10 = 180, and 280 once the parent widens to 300. x stays 10 because a
  // parent's edges are taken in its own coordinates, not from its position.
  EXPECT_EQ(item->geometry(), KsRectF(10, 0, 180, 20));

  parent.setWidth(300);
  EXPECT_EQ(item->geometry(), KsRectF(10, 0, 280, 20));
  parent.setPos(70, 80);
  EXPECT_EQ(item->geometry(), KsRectF(10, 0, 280, 20)) << "the parent's own position does not matter";
  EXPECT_TRUE(debug.lines().empty());
}

TEST_F(AnchorsTest, EdgesOnASiblingFollowItsMovesAndResizes) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeft(Line(sibling, Line::Right));
  anchors->setLeftMargin(5);
  anchors->setVerticalCenter(Line(sibling, Line::VerticalCenter));
  anchors->setVerticalCenterOffset(2);
  EXPECT_EQ(item->pos(), KsPointF(85, 27)) << "x 50 + 30 + 5; y 30 + 5 - 10 + 2";

  sibling->setPos(60, 40);
  // With the sibling at (60, 40): x is 60 + 30 + 5 = 95 and y is 40 + 5 - 10 + 2 = 37.
  EXPECT_EQ(item->pos(), KsPointF(95, 37));
  sibling->setWidth(50);
  // A width of 50 moves the sibling's right edge, giving x 60 + 50 + 5 = 115.
  EXPECT_EQ(item->pos(), KsPointF(115, 37));
}

TEST_F(AnchorsTest, RightAndBottomPlaceTheFarEdgeAndCentresUseRoundedUpHalves) {
  struct Case {
    std::function<void(KsAnchors*)> anchor;
    KsPointF expected;
  };
  // Right with margin 4: x = 200 - 4 - 40 = 156. Bottom with margin 6: y = 100 - 6 - 20 = 74.
  // Right on the sibling's left: 50 - 40 = 10. Parent centre: 100 - 20 = 80. The item's vertical
  // centre on the sibling's bottom at 40: 40 - 10 = 30.
  const std::vector<Case> cases = {
      {[this](KsAnchors* a) { a->setRight(Line(&parent, Line::Right)); a->setRightMargin(4); }, KsPointF(156, 0)},
      {[this](KsAnchors* a) { a->setBottom(Line(&parent, Line::Bottom)); a->setBottomMargin(6); }, KsPointF(0, 74)},
      {[this](KsAnchors* a) { a->setRight(Line(sibling, Line::Left)); }, KsPointF(10, 0)},
      {[this](KsAnchors* a) { a->setHorizontalCenter(Line(&parent, Line::HorizontalCenter)); }, KsPointF(80, 0)},
      {[this](KsAnchors* a) { a->setVerticalCenter(Line(sibling, Line::Bottom)); }, KsPointF(0, 30)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case starts from no anchors at the origin, so earlier cases do not carry over.
    item->clearAnchors();
    item->setPos(0, 0);
    cases[i].anchor(item->anchors());
    EXPECT_EQ(item->pos(), cases[i].expected) << "case " << i;
  }
}

TEST_F(AnchorsTest, CentringASevenWideItemInATwentyWideParentRoundsItsHalfUp) {
  parent.setWidth(20);
  item->setWidth(7);
  // setCenterIn anchors both centres, which is why the vertical offset below also moves the item.
  item->anchors()->setCenterIn(&parent);
  EXPECT_EQ(item->x(), 6) << "10 - 4";
  item->anchors()->setHorizontalCenterOffset(3);
  EXPECT_EQ(item->x(), 9);
  item->anchors()->setVerticalCenterOffset(-1);
  EXPECT_EQ(item->y(), 39) << "half of 100 is 50, half of 20 is 10, offset -1";
}

TEST_F(AnchorsTest, CentringInASiblingStartsFromItsPosition) {
  item->setGeometry(0, 0, 10, 4);
  item->anchors()->setCenterIn(sibling);
  EXPECT_EQ(item->pos(), KsPointF(60, 33)) << "50 + 15 - 5, 30 + 5 - 2";
}

TEST_F(AnchorsTest, FillTakesTheTargetsSizeLessTheMarginsAndFollowsIt) {
  KsAnchors* anchors = item->anchors();
  anchors->setFill(sibling);
  // Fill copies the sibling's rectangle; margins of 2 shrink it to (52, 32, 26, 6), since 30 - 2 -
  // 2 = 26 and 10 - 2 - 2 = 6.
  EXPECT_EQ(item->geometry(), KsRectF(50, 30, 30, 10));
  anchors->setMargins(2);
  EXPECT_EQ(item->geometry(), KsRectF(52, 32, 26, 6));
  sibling->setGeometry(0, 0, 100, 50);
  EXPECT_EQ(item->geometry(), KsRectF(2, 2, 96, 46));

  // Filling the parent uses its own rectangle: (2, 2) with a size of 200 - 4 by 100 - 4.
  anchors->setFill(&parent);
  EXPECT_EQ(item->geometry(), KsRectF(2, 2, 196, 96));
  EXPECT_EQ(anchors->dependencyCount(sibling), 0) << "the old target is released";
  sibling->setGeometry(5, 5, 5, 5);
  // The old target's change no longer moves the item.
  EXPECT_EQ(item->geometry(), KsRectF(2, 2, 196, 96));
}

TEST_F(AnchorsTest, SetMarginsChangesOnlyMarginsThatAreZeroOrStillTheOldCommonValue) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeftMargin(3);
  // The left margin set to 3 is kept and the zero margins become 5.
  anchors->setMargins(5);
  EXPECT_EQ(anchors->leftMargin(), 3);
  EXPECT_EQ(anchors->rightMargin(), 5);
  EXPECT_EQ(anchors->topMargin(), 5);
  EXPECT_EQ(anchors->bottomMargin(), 5);
  anchors->setTopMargin(7);
  // Only the margins still equal to the old common value 5 change to 8; top 7 and left 3 stay.
  anchors->setMargins(8);
  EXPECT_EQ(anchors->leftMargin(), 3);
  EXPECT_EQ(anchors->rightMargin(), 8);
  EXPECT_EQ(anchors->topMargin(), 7);
  EXPECT_EQ(anchors->bottomMargin(), 8);
  EXPECT_EQ(anchors->margins(), 8);
}

TEST_F(AnchorsTest, InvalidTargetsAreRefusedWithTheirMessageAndChangeNothing) {
  struct Case {
    std::function<void(KsAnchors*)> anchor;
    std::string message;
  };
  // Every refusal must log exactly one message, prefixed with the item's name, and must set no
  // anchor, fill or centre-in, nor change the geometry.
  const std::vector<Case> cases = {
      {[](KsAnchors* a) { a->setLeft(Line(nullptr, Line::Left)); }, "item Cannot anchor to a null item. "},
      {[this](KsAnchors* a) { a->setLeft(Line(sibling, Line::Top)); },
       "item Cannot anchor a horizontal edge to a vertical edge. "},
      {[this](KsAnchors* a) { a->setTop(Line(sibling, Line::HorizontalCenter)); },
       "item Cannot anchor a vertical edge to a horizontal edge. "},
      {[this](KsAnchors* a) { a->setRight(Line(cousin, Line::Right)); },
       "item Cannot anchor to an item that isn't a parent or sibling. "},
      {[this](KsAnchors* a) { a->setFill(cousin); }, "item Cannot anchor to an item that isn't a parent or sibling. "},
      {[this](KsAnchors* a) { a->setBottom(Line(item, Line::Top)); }, "item Cannot anchor item to self. "},
      {[this](KsAnchors* a) { a->setFill(item); }, "item Cannot anchor item to self. "},
      {[this](KsAnchors* a) { a->setCenterIn(item); }, "item Cannot anchor item to self. "},
  };
  for (const Case& each : cases) {
    // A fresh capture per case, so each case sees only its own message.
    engine_testing::DebugCapture capture;
    item->clearAnchors();
    // (1, 2, 40, 20) differs from every anchored result, so any anchor that was applied would show
    // here.
    item->setGeometry(1, 2, 40, 20);
    KsAnchors* anchors = item->anchors();
    each.anchor(anchors);
    EXPECT_EQ(capture.lines(), std::vector<std::string> {each.message});
    EXPECT_EQ(anchors->usedAnchors(), 0) << each.message;
    EXPECT_EQ(anchors->fill(), nullptr) << each.message;
    EXPECT_EQ(anchors->centerIn(), nullptr) << each.message;
    EXPECT_EQ(item->geometry(), KsRectF(1, 2, 40, 20)) << each.message;
  }
}

TEST_F(AnchorsTest, AThirdEdgeOfOneDirectionIsRefusedAndTheFirstTwoStay) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeft(Line(&parent, Line::Left));
  anchors->setRight(Line(&parent, Line::Right));
  // A horizontal centre next to left and right is refused. The two edges stay and stretch the item
  // to the parent's full width of 200.
  anchors->setHorizontalCenter(Line(&parent, Line::HorizontalCenter));
  EXPECT_EQ(debug.lines(), std::vector<std::string> {"item Cannot specify left, right, and hcenter anchors. "});
  EXPECT_EQ(anchors->usedAnchors(), Line::Left | Line::Right);
  EXPECT_EQ(anchors->horizontalCenter().item, nullptr);
  EXPECT_EQ(item->geometry(), KsRectF(0, 0, 200, 20));

  anchors->setTop(Line(&parent, Line::Top));
  anchors->setBottom(Line(&parent, Line::Bottom));
  anchors->setVerticalCenter(Line(&parent, Line::VerticalCenter));
  EXPECT_EQ(debug.lines().back(), "item Cannot specify top, bottom, and vcenter anchors. ");
  EXPECT_EQ(anchors->usedAnchors(), Line::Left | Line::Right | Line::Top | Line::Bottom);
}

// Each item's left follows the other's right, so each update triggers the other until the loop
// warning cuts the nesting.
TEST_F(AnchorsTest, SiblingsAnchoredToEachOtherStopAtTheThirdNestedUpdate) {
  item->anchors()->setLeft(Line(sibling, Line::Right));
  sibling->anchors()->setLeft(Line(item, Line::Right));
  const std::vector<std::string> lines = debug.lines();
  ASSERT_FALSE(lines.empty());
  // Every logged line must be the loop warning; how many there are depends on the nesting depth.
  for (const std::string& line : lines) EXPECT_NE(line.find("Possible anchor loop detected on horizontal anchor."), std::string::npos) << line;
  item->setWidth(10);  // returns: the loop is cut
}

TEST_F(AnchorsTest, DeletingTheFillTargetLeavesTheItemWhereItIsWithoutFill) {
  KsAnchors* anchors = item->anchors();
  anchors->setFill(sibling);
  anchors->setLeft(Line(sibling, Line::Left));
  // Deleting the target clears both the fill and the left anchor that referred to it. The item
  // keeps the last filled geometry, which is the sibling's rectangle.
  delete sibling;
  EXPECT_EQ(anchors->fill(), nullptr);
  EXPECT_EQ(anchors->left().item, nullptr);
  EXPECT_EQ(anchors->usedAnchors(), 0);
  EXPECT_EQ(item->geometry(), KsRectF(50, 30, 30, 10));
  // With nothing anchored any more, a parent change does not move the item.
  parent.setWidth(400);
  EXPECT_EQ(item->geometry(), KsRectF(50, 30, 30, 10));
}

TEST_F(AnchorsTest, ATargetIsWatchedWhileAnAnchorRefersToItAndLeftOnceNoneDoes) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeft(Line(sibling, Line::Right));
  anchors->setTop(Line(sibling, Line::Bottom));
  // Two anchors refer to the sibling; replacing the left one with the parent lowers the count to
  // 1.
  EXPECT_EQ(anchors->dependencyCount(sibling), 2);
  anchors->setLeft(Line(&parent, Line::Left));
  EXPECT_EQ(anchors->dependencyCount(sibling), 1);
  EXPECT_EQ(anchors->usedAnchors(), Line::Left | Line::Top) << "a replaced line keeps its edge in use";
  anchors->setTop(Line(&parent, Line::Top));
  EXPECT_EQ(anchors->dependencyCount(sibling), 0);
  const KsPointF before = item->pos();
  // With no reference left, the sibling's change does not move the item.
  sibling->setGeometry(0, 0, 1, 1);
  EXPECT_EQ(item->pos(), before);
}

TEST_F(AnchorsTest, ClearingAnchorsOrDeletingTheItemLeavesTheTargetsUnwatched) {
  item->anchors()->setFill(sibling);
  item->clearAnchors();
  // clearAnchors leaves the item with no anchors object, and the filled geometry stays put when
  // the sibling changes.
  EXPECT_EQ(item->existingAnchors(), nullptr);
  sibling->setGeometry(1, 1, 5, 5);
  EXPECT_EQ(item->geometry(), KsRectF(50, 30, 30, 10));

  item->anchors()->setCenterIn(sibling);
  // Deleting the anchored item must detach it from the sibling, so the sibling's next change
  // touches no freed memory.
  delete item;
  sibling->setGeometry(2, 2, 6, 6);  // the anchors are gone with their item (ASan)
}
