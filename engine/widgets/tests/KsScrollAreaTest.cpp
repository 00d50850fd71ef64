/*
 * Checks the scroll area. The content becomes the area's child at z -1. A vertical bar appears
 * when the content is taller than the area, and it is hidden but kept once the content fits again;
 * a horizontal bar appears when the content is wider. A bar value from 0 to 1 places both the
 * content and the thumb. Wheel steps, track presses and thumb drags move the value. Other cases
 * cover content that changes its own size mid-scroll, a clip kept on the part that shows, and
 * content that is replaced or deleted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/KsAnchors.h"
#include "scene/KsDragEvents.h"
#include "support/DispatchRig.h"
#include "support/PaintFixture.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollArea.h"
#include "widgets/KsScrollBar.h"

using scene_testing::DispatchRig;

namespace {

class KsScrollAreaTest : public paint_testing::PaintTest {};

// An area of 100 x 100 with a content item of the given size.
struct AreaRig {
  explicit AreaRig(double width, double height) {
    area->setGeometry(0, 0, 100, 100);
    content->resize(width, height);
    area->setContentItem(content);
  }
  // Deletes only the area; setContentItem has already made the content the area's child.
  ~AreaRig() { delete area; }
  KsScrollArea* area = new KsScrollArea();
  KsGraphicsItem* content = new KsGraphicsItem();
};

// Shrinks itself the first time it is moved.
class ShrinkingContent : public KsGraphicsItem {
 public:
  // The first position change, which comes when a scroll moves the content, sets the height to 50.
  // The test uses this to see whether the area manages its bars again in the middle of a scroll.
  void itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) override {
    if (change == PositionChange && !m_shrunk) {
      m_shrunk = true;
      setHeight(50);
    }
    // The base class still handles every change, the first one included.
    KsGraphicsItem::itemChanged(change, newValue, oldValue);
  }

 private:
  bool m_shrunk = false;
};

// Returns whether the rig reports the wheel event as handled.
bool SendWheel(DispatchRig& rig, double delta) {
  KsMouseWheelEvent wheel;
  wheel.setDelta(delta);
  return rig.send(&wheel);
}

}  // namespace

TEST_F(KsScrollAreaTest, ContentThatFitsGetsNoBarAndSitsAtItsAnchorMargins) {
  KsScrollArea area;
  area.setGeometry(0, 0, 100, 100);
  auto* content = new KsGraphicsItem();
  content->resize(60, 60);
  content->anchors()->setLeftMargin(3);
  content->anchors()->setTopMargin(4);
  area.setContentItem(content);
  EXPECT_EQ(content->parentItem(), &area);
  EXPECT_EQ(content->zValue(), -1);
  // Content that fits is placed at its anchor margins, (3, 4).
  EXPECT_EQ(content->pos(), KsPointF(3, 4));
  EXPECT_EQ(area.verticalBar(), nullptr);
  EXPECT_EQ(area.horizontalBar(), nullptr);
  EXPECT_EQ(area.objectName(), KsString(u"scrollarea"));
  EXPECT_TRUE(area.hasFlag(KsGraphicsItem::ClipsChildrenToShape));
}

TEST_F(KsScrollAreaTest, TallContentGetsAVerticalBarAtTheRightWhichHidesWhenItFitsAgain) {
  AreaRig rig(80, 300);
  KsScrollBar* bar = rig.area->verticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), KsString(u"verticalscroll"));
  EXPECT_TRUE(bar->isVisible());
  // The bar sits 2 pixels in from the right (x = 100 - 2 - 12 = 86) and 1 pixel from the top and
  // bottom, so it is 98 high.
  EXPECT_EQ(bar->geometry(), KsRectF(100 - 2 - 12, 1, 12, 98));
  EXPECT_EQ(rig.area->horizontalBar(), nullptr);
  EXPECT_EQ(rig.area->focusProxy(), bar);
  EXPECT_EQ(bar->thumb()->size(), KsSizeF(12, 50));

  rig.content->setHeight(90);
  EXPECT_FALSE(bar->isVisible());
  // The hidden bar is kept for reuse, and the content goes back to y 0.
  EXPECT_EQ(rig.area->verticalBar(), bar) << "kept for later";
  EXPECT_EQ(rig.content->y(), 0);
  rig.content->setHeight(200);
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(KsScrollAreaTest, TheValuePlacesTheContentAndTheThumbAndIsClamped) {
  AreaRig rig(80, 300);
  rig.content->anchors()->setBottomMargin(5);  // the extent is 305
  KsScrollBar* bar = rig.area->verticalBar();
  struct Case {
    double value;
    double stored;
    double contentY;
    double thumbY;
  };
  // The track is 98 - 50 = 48 long; the content travels 100 - 305 = -205.
  const std::vector<Case> cases = {
      {1.0, 1.0, -205, 48}, {0.5, 0.5, -102.5, 24}, {1.7, 1.0, -205, 48}, {-0.5, 0.0, 0, 0}};
  for (const Case& each : cases) {
    bar->setValue(each.value);
    EXPECT_EQ(bar->value(), each.stored) << each.value;
    EXPECT_DOUBLE_EQ(rig.content->y(), each.contentY) << each.value;
    EXPECT_DOUBLE_EQ(bar->thumb()->y(), each.thumbY) << each.value;
  }
  bar->setValue(1.0);
  // At value 1 the content's bottom edge sits at 100 - 5 = 95.
  EXPECT_EQ(rig.content->y() + rig.content->height(), 100 - 5) << "the bottom edge at the area's bottom less the margin";
}

TEST_F(KsScrollAreaTest, WideContentGetsAHorizontalBarThatTakesTheFocusProxy) {
  AreaRig rig(300, 300);
  KsScrollBar* vertical = rig.area->verticalBar();
  KsScrollBar* horizontal = rig.area->horizontalBar();
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  EXPECT_EQ(horizontal->objectName(), KsString(u"horizontalscroll"));
  EXPECT_EQ(horizontal->orientation(), KsScrollBar::Horizontal);
  // The horizontal bar starts 2 in from the left, sits 2 up from the bottom and ends 1 pixel
  // before the vertical bar, so it is 86 - 1 - 2 = 83 wide.
  EXPECT_EQ(horizontal->geometry(), KsRectF(2, 100 - 2 - 12, vertical->x() - 1 - 2, 12));
  EXPECT_EQ(horizontal->thumb()->width(), 50);
  // When there are two bars, the horizontal one takes the focus proxy.
  EXPECT_EQ(rig.area->focusProxy(), horizontal);
  horizontal->setValue(1.0);
  // At value 1 the content travels 100 - 300 = -200 across.
  EXPECT_DOUBLE_EQ(rig.content->x(), -200);

  rig.content->setWidth(50);
  EXPECT_FALSE(horizontal->isVisible());
  // Once the content fits, the bar hides and the content goes back to x 0.
  EXPECT_EQ(rig.content->x(), 0);
}

TEST_F(KsScrollAreaTest, AWheelStepsTheBarByATenthAndStopsAtTheEnds) {
  DispatchRig rig;
  auto* area = new KsScrollArea();
  area->setGeometry(0, 0, 100, 100);
  auto* content = new KsGraphicsItem();
  content->resize(80, 300);
  area->setContentItem(content);
  rig.scene.addItem(area);
  // The click gives the area focus, and the focus proxy passes it on to the bar.
  rig.press(20, 20);
  rig.release(20, 20);
  KsScrollBar* bar = area->verticalBar();
  ASSERT_EQ(rig.scene.focusItem(), bar) << "the area's focus goes to its bar";

  // A negative delta scrolls down one tenth.
  EXPECT_TRUE(SendWheel(rig, -120));
  EXPECT_DOUBLE_EQ(bar->value(), 0.1);
  // Twelve more steps would pass 1.0, so the value stops at the end.
  for (int i = 0; i < 12; ++i) SendWheel(rig, -120);
  EXPECT_EQ(bar->value(), 1.0);
  EXPECT_DOUBLE_EQ(content->y(), -200);
  SendWheel(rig, 120);
  EXPECT_DOUBLE_EQ(bar->value(), 0.9);
  // Any positive delta, however small, steps back a full tenth, so twelve steps from 0.9 reach 0
  // and stop there.
  for (int i = 0; i < 12; ++i) SendWheel(rig, 1e-8);
  EXPECT_EQ(bar->value(), 0.0);
}

TEST_F(KsScrollAreaTest, PressesOnTheTrackStepTowardsThemAndDraggingTheThumbScrolls) {
  DispatchRig rig;
  auto* area = new KsScrollArea();
  area->setGeometry(0, 0, 100, 100);
  auto* content = new KsGraphicsItem();
  content->resize(80, 300);
  area->setContentItem(content);
  rig.scene.addItem(area);
  KsScrollBar* bar = area->verticalBar();
  // Six pixels in is the middle of the 12-wide bar.
  const int x = static_cast<int>(bar->x()) + 6;

  rig.press(x, 90);  // below the thumb (0 to 50 on the bar)
  rig.release(x, 90);
  // A press on the track steps 0.1 towards the press; the thumb moves to 0.1 * 48 = 4.8.
  EXPECT_DOUBLE_EQ(bar->value(), 0.1);
  rig.press(x, 3);  // above the thumb, now at 4.8
  rig.release(x, 3);
  EXPECT_DOUBLE_EQ(bar->value(), 0.0);

  rig.press(x, 20);  // on the thumb: a drag of 12 pixels of a 48-pixel track
  rig.move(x, 32, KsPoint(0, 12));
  rig.release(x, 32);
  // A 12-pixel drag over a 48-pixel track is 12 / 48 = 0.25, which puts the content at 0.25 * -200
  // = -50.
  EXPECT_DOUBLE_EQ(bar->value(), 0.25);
  EXPECT_DOUBLE_EQ(bar->thumb()->y(), 12);
  EXPECT_DOUBLE_EQ(content->y(), -50);
}

TEST_F(KsScrollAreaTest, ContentChangingItsSizeWhileScrolledDoesNotReenterTheBars) {
  auto* area = new KsScrollArea();
  area->setGeometry(0, 0, 100, 100);
  auto* content = new ShrinkingContent();
  content->resize(80, 300);
  area->setContentItem(content);
  KsScrollBar* bar = area->verticalBar();
  // Moving the content to value 0.5 makes it shrink to 50 high, so it would fit, yet the bar stays
  // visible.
  bar->setValue(0.5);
  EXPECT_EQ(content->height(), 50);
  EXPECT_TRUE(bar->isVisible()) << "the bars are not managed during the scroll";
  delete area;
}

TEST_F(KsScrollAreaTest, AClippingContentKeepsItsClipOnThePartThatShows) {
  AreaRig rig(80, 300);
  rig.content->setFlag(KsGraphicsItem::ClipsChildrenToShape);
  rig.area->verticalBar()->setValue(0.5);
  // At value 0.5 the content sits at y -100, so rows 100 to 199 of the content show through the
  // 100-high area.
  EXPECT_EQ(rig.content->clipRect(), KsRectF(0, 100, 80, 100));
  rig.content->setHeight(60);
  EXPECT_EQ(rig.content->clipRect(), KsRectF(0, 0, 80, 60)) << "cleared once it fits";
}

TEST_F(KsScrollAreaTest, ReplacingOrDeletingTheContentTouchesNothingThatIsGone) {
  auto* area = new KsScrollArea();
  area->setGeometry(0, 0, 100, 100);
  auto* first = new KsGraphicsItem();
  first->resize(10, 500);
  area->setContentItem(first);
  auto* second = new KsPushButton();
  area->setContentItem(second);  // the first is deleted
  EXPECT_EQ(area->contentItem(), second);
  // The button that replaces the content fits, so the old vertical bar is hidden.
  EXPECT_FALSE(area->verticalBar()->isVisible());
  delete area;  // ASan: the watcher leaves the area and the content before they go
}
