/*
 * Checks how column and row positioners place children along one axis, size themselves to their
 * children and react to changes. Child creates a sized child under a parent, and the checks run
 * right after it, so placement takes effect at once. Ys reads back the y positions for comparison.
 * Further tests cover hidden and zero-sized children, children that grow or leave, placement that
 * ignores stacking, anchor conflicts reported on demand, and deleting a positioner with nested
 * children.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/KsAnchors.h"
#include "scene/KsColumnPositioner.h"
#include "scene/KsRowPositioner.h"
#include "support/DebugCapture.h"

namespace {

KsGraphicsItem* Child(KsGraphicsItem* parent, double width, double height) {
  auto* child = new KsGraphicsItem(parent);
  child->resize(width, height);
  return child;
}

std::vector<double> Ys(const std::vector<KsGraphicsItem*>& items) {
  std::vector<double> ys;
  for (const KsGraphicsItem* item : items) ys.push_back(item->y());
  return ys;
}

}  // namespace

TEST(KsPositionerTest, AColumnStacksItsChildrenAndTakesTheirExtent) {
  KsColumnPositioner column;
  column.setSpacing(5);
  const std::vector<KsGraphicsItem*> children = {Child(&column, 30, 20), Child(&column, 50, 20), Child(&column, 10, 20)};
  // With spacing 5, the tops are 0, 20+5 = 25 and 50. The height is 3×20 + 2×5 = 70, and the width
  // is the widest child, 50.
  EXPECT_EQ(Ys(children), (std::vector<double> {0, 25, 50}));
  EXPECT_EQ(column.size(), KsSizeF(50, 70));
}

TEST(KsPositionerTest, ARowLinesItsChildrenUpAndTakesTheirExtent) {
  KsRowPositioner row;
  row.setSpacing(2);
  KsGraphicsItem* a = Child(&row, 30, 10);
  KsGraphicsItem* b = Child(&row, 30, 25);
  KsGraphicsItem* c = Child(&row, 30, 5);
  EXPECT_EQ(a->x(), 0);
  // With spacing 2, the lefts are 0, 30+2 = 32 and 64. The width is 3×30 + 2×2 = 94, and the
  // height is the tallest child, 25.
  EXPECT_EQ(b->x(), 32);
  EXPECT_EQ(c->x(), 64);
  EXPECT_EQ(row.size(), KsSizeF(94, 25));
  EXPECT_EQ(c->y(), 0) << "a row leaves the other direction alone";
}

TEST(KsPositionerTest, HiddenOrEmptyChildrenTakeNoRoomUntilTheyHaveSome) {
  KsColumnPositioner column;
  column.setSpacing(5);
  KsGraphicsItem* first = Child(&column, 10, 20);
  KsGraphicsItem* hidden = Child(&column, 10, 20);
  hidden->hide();
  KsGraphicsItem* flat = Child(&column, 10, 0);
  KsGraphicsItem* narrow = Child(&column, 0, 20);
  KsGraphicsItem* last = Child(&column, 10, 20);
  // The hidden, zero-height and zero-width children are skipped, so last sits at 20+5 = 25 and the
  // height is 45.
  EXPECT_EQ(last->y(), 25);
  EXPECT_EQ(column.height(), 45);

  hidden->show();
  EXPECT_EQ(hidden->y(), 25);
  EXPECT_EQ(last->y(), 50);
  flat->setHeight(4);
  narrow->setWidth(3);
  // Once all have size: hidden at 25, flat at 50, narrow at 50+4+5 = 59, and last at 59+20+5 = 84.
  // The height is 84+20 = 104.
  EXPECT_EQ(Ys({first, hidden, flat, narrow, last}), (std::vector<double> {0, 25, 50, 59, 84}));
  EXPECT_EQ(column.height(), 104);
}

TEST(KsPositionerTest, AnEmptyColumnIsMinusItsSpacingHigh) {
  KsColumnPositioner column;
  column.setSpacing(4);
  // Spacing is added after each child and removed once, so with no children the height drops to
  // -4.
  EXPECT_EQ(column.height(), -4);
  EXPECT_EQ(column.width(), 0);
}

TEST(KsPositionerTest, AChildThatGrowsMovesTheChildrenAfterIt) {
  KsColumnPositioner column;
  KsGraphicsItem* first = Child(&column, 10, 20);
  KsGraphicsItem* second = Child(&column, 10, 20);
  KsGraphicsItem* third = Child(&column, 10, 20);
  second->setHeight(35);
  // second grows to 35, so third moves to 20+35 = 55 and the height becomes 75.
  EXPECT_EQ(Ys({first, second, third}), (std::vector<double> {0, 20, 55}));
  EXPECT_EQ(column.height(), 75);
  third->setY(3);
  // The positioner overrides a manual y, putting third back at 55.
  EXPECT_EQ(third->y(), 55) << "a moved child is put back";
}

TEST(KsPositionerTest, ARemovedChildClosesTheGapAndIsNoLongerWatched) {
  KsColumnPositioner column;
  KsGraphicsItem elsewhere;
  KsGraphicsItem* first = Child(&column, 10, 20);
  KsGraphicsItem* leaving = Child(&column, 10, 20);
  KsGraphicsItem* last = Child(&column, 10, 20);
  leaving->setParentItem(&elsewhere);
  // Moving leaving to another parent closes its gap, and its later growth no longer changes the
  // column.
  EXPECT_EQ(last->y(), 20);
  EXPECT_EQ(column.height(), 40);
  leaving->setHeight(100);
  EXPECT_EQ(column.height(), 40);

  delete first;
  // Deleting a child also closes its gap.
  EXPECT_EQ(last->y(), 0);
  EXPECT_EQ(column.height(), 20);
}

TEST(KsPositionerTest, StackingOrderDoesNotChangeTheOrderOfPlacement) {
  KsColumnPositioner column;
  KsGraphicsItem* first = Child(&column, 10, 10);
  KsGraphicsItem* second = Child(&column, 10, 10);
  second->setZValue(-1);  // stacking does not change the order of placement
  KsGraphicsItem* third = Child(&column, 10, 10);
  EXPECT_EQ(Ys({first, second, third}), (std::vector<double> {0, 10, 20}));
}

TEST(KsPositionerTest, ConflictingAnchorsOnChildrenAreReportedWhenAsked) {
  struct Case {
    KsBasePositioner* positioner;
    int allowedEdge;  // of the other direction: no conflict
    std::string message;
  };
  KsColumnPositioner column;
  column.setObjectName(KsString(u"list"));
  KsRowPositioner row;
  row.setObjectName(KsString(u"bar"));
  // Each case anchors along the cross direction, which is allowed, before adding a fill anchor,
  // which is not.
  const std::vector<Case> cases = {
      {&column, KsAnchorLine::Left,
       "list Cannot specify top, bottom, verticalCenter, fill or centerIn anchors for items inside Column"},
      {&row, KsAnchorLine::Top,
       "bar Cannot specify left, right, horizontalCenter, fill or centerIn anchors for items inside Row"},
  };
  for (const Case& each : cases) {
    Child(each.positioner, 10, 10);
    KsGraphicsItem* anchored = Child(each.positioner, 10, 10);
    const KsAnchorLine allowed(each.positioner, each.allowedEdge);
    if (each.allowedEdge == KsAnchorLine::Left) {
      anchored->anchors()->setLeft(allowed);
    } else {
      anchored->anchors()->setTop(allowed);
    }
    // Captures debug output from here on, so the check below shows the first report stayed silent.
    engine_testing::DebugCapture capture;
    each.positioner->reportConflictingAnchors();
    EXPECT_TRUE(capture.lines().empty()) << each.message;
    EXPECT_FALSE(each.positioner->hasAnchorConflict());

    anchored->anchors()->setFill(each.positioner);  // fights the positioner, which says nothing yet
    std::vector<std::string> reports;
    const auto collect = [&]() {
      reports.clear();
      for (const std::string& line : capture.lines()) {
        if (line.find("Cannot specify") != std::string::npos) reports.push_back(line);
      }
    };
    collect();
    EXPECT_TRUE(reports.empty());
    each.positioner->reportConflictingAnchors();
    collect();
    EXPECT_EQ(reports, std::vector<std::string> {each.message});
    EXPECT_TRUE(each.positioner->hasAnchorConflict());
    anchored->clearAnchors();
  }
}

TEST(KsPositionerTest, DeletingAPositionerWithChildrenTouchesNothingThatIsGone) {
  auto* column = new KsColumnPositioner();
  for (int i = 0; i < 5; ++i) Child(column, 10, 10);
  auto* row = new KsRowPositioner(column);
  Child(row, 5, 5);
  delete column;  // ASan: no child's destruction reaches the positioner
}
