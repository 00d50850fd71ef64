/*
 * Checks the pixels a scene leaves in a 100 x 100 buffer when a view paints it: stacking order,
 * opacity, enabled state, clipping, items without contents, exposed rectangles, merged pending
 * updates and scene-to-viewport scaling. Each test adds ColourItems through add(), draws with
 * paint(), and reads pixels back with at(), splitting them into channels with the helpers below.
 * The fixture's scene, view and buffer are rebuilt for every test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paint/KsRegion.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "support/DebugCapture.h"
#include "support/PaintFixture.h"
#include "support/SceneTesting.h"

using paint_testing::Buffer;
using scene_testing::ColourItem;

namespace {

const KsColor kRed(255, 0, 0);
const KsColor kGreen(0, 255, 0);
const KsColor kBlue(0, 0, 255);
constexpr std::uint32_t kTransparent = 0;
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kOpaqueGreen = 0xFF00FF00;
constexpr std::uint32_t kOpaqueBlue = 0xFF0000FF;

// Pixels are packed with alpha in the top byte, then red, green and blue; for example, 0xFFFF0000
// gives Alpha 255, Red 255, Green 0 and Blue 0.
int Alpha(std::uint32_t pixel) { return static_cast<int>(pixel >> 24); }
int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// A scene drawn through a view onto a 100 x 100 back buffer.
class ScenePaintingTest : public scene_testing::PaintingTest {
 protected:
  // The buffer wants GDI+, which the base starts.
  void SetUp() override {
    PaintingTest::SetUp();
    buffer = std::make_unique<Buffer>(100, 100);
  }

  ColourItem* add(const KsColor& colour, double x, double y, double width, double height,
                  KsGraphicsItem* parent = nullptr) {
    // Only a top-level item is handed the scene directly. A child gets its parent and no scene,
    // and is still drawn, as the stacking test shows.
    auto* item = new ColourItem(colour, parent, parent == nullptr ? &scene : nullptr);
    item->setGeometry(x, y, width, height);
    return item;
  }
  // The whole window, or the exposed part of it.
  void paint(const KsRectF& exposed = KsRectF()) { view.drawViewPort(&buffer->painter(), exposed); }
  std::uint32_t at(int x, int y) const { return buffer->pixel(x, y); }

  // The members are built in the order declared, so the scene exists before the view takes its
  // address, and the view is destroyed before the scene.
  scene_testing::OwningScene scene;
  KsGraphicsView view {&scene};
  std::unique_ptr<Buffer> buffer;
};

}  // namespace

// Red covers 0..60, green 40..100, and the blue child 10..30 inside red. Red's z-value of 1 puts
// it over green at (50, 50), although green was added later. Nothing covers (95, 5).
TEST_F(ScenePaintingTest, ItemsPaintInStackingOrder) {
  auto* below = add(kRed, 0, 0, 60, 60);
  add(kGreen, 40, 40, 60, 60);
  add(kBlue, 10, 10, 20, 20, below);
  below->setZValue(1);
  paint();
  EXPECT_EQ(at(5, 5), kOpaqueRed);
  EXPECT_EQ(at(20, 20), kOpaqueBlue) << "a child over its parent";
  EXPECT_EQ(at(50, 50), kOpaqueRed) << "the raised item over the later one";
  EXPECT_EQ(at(80, 80), kOpaqueGreen);
  EXPECT_EQ(at(95, 5), kTransparent);
}

// The position (10, 10) plus the rectangle's offset (20, 30) places the fill at x 30..40 and y
// 40..50. Red at half opacity reads back as about 128 in both alpha and red. (29, 39) and (40, 50)
// lie just outside, so the right and bottom edges are exclusive.
TEST_F(ScenePaintingTest, ATranslucentItemIsCompositedWhereItsRectangleLies) {
  auto* item = new ColourItem(kRed, nullptr, &scene);
  item->setPos(10, 10);
  item->setRect(KsRectF(20, 30, 10, 10));  // a rectangle that does not start at (0, 0)
  item->setOpacity(0.5);
  paint();
  const std::uint32_t inside = at(35, 45);
  EXPECT_NEAR(Alpha(inside), 128, 2);
  EXPECT_NEAR(Red(inside), 128, 2);
  EXPECT_EQ(Green(inside), 0);
  EXPECT_EQ(at(12, 12), kTransparent) << "nothing at the item's origin";
  EXPECT_EQ(at(29, 39), kTransparent);
  EXPECT_EQ(at(40, 50), kTransparent);
}

// The disabled red child is drawn opaque grey, with equal channels near 76, over its blue parent.
// The disabled top-level green item leaves no pixels at all.
TEST_F(ScenePaintingTest, ADisabledItemIsGreyAndADisabledTopLevelItemIsNotDrawn) {
  auto* parent = add(kBlue, 0, 0, 50, 50);
  auto* child = add(kRed, 10, 10, 20, 20, parent);
  child->setEnabled(false);
  auto* disabledTop = add(kGreen, 60, 60, 30, 30);
  disabledTop->setEnabled(false);
  paint();
  const std::uint32_t grey = at(20, 20);
  EXPECT_EQ(Alpha(grey), 255);
  EXPECT_NEAR(Red(grey), 76, 2);
  EXPECT_EQ(Red(grey), Green(grey));
  EXPECT_EQ(Green(grey), Blue(grey));
  EXPECT_EQ(at(5, 5), kOpaqueBlue);
  EXPECT_EQ(at(70, 70), kTransparent);
}

// Opacity 0 on the parent removes the parent's own fill and also the fill of its fully opaque
// child.
TEST_F(ScenePaintingTest, AnItemOfOpacityZeroHidesItsChildrenToo) {
  auto* parent = add(kBlue, 0, 0, 50, 50);
  add(kRed, 10, 10, 10, 10, parent);
  parent->setOpacity(0);
  paint();
  EXPECT_EQ(at(5, 5), kTransparent);
  EXPECT_EQ(at(15, 15), kTransparent);
}

// The red child spans 30..70 but is cut at 40 by its parent. The clip rectangle limits the
// top-right item to 50..60 by 0..10. The region, offset by the item's position (50, 50), limits
// the bottom-right item to 70..80.
TEST_F(ScenePaintingTest, ClippingToTheItemsShape) {
  auto* clipping = add(kBlue, 0, 0, 40, 40);
  clipping->setFlag(KsGraphicsItem::ClipsChildrenToShape);
  add(kRed, 30, 30, 40, 40, clipping);
  auto* clipped = add(kGreen, 50, 0, 50, 20);
  clipped->setFlag(KsGraphicsItem::ClipsToShape);
  clipped->setClipRect(KsRectF(0, 0, 10, 10));
  auto* shaped = add(kGreen, 50, 50, 50, 50);
  shaped->setFlag(KsGraphicsItem::ClipsToShape);
  const KsRegion corner(KsRect(20, 20, 10, 10), 0, 0);
  shaped->setClipRegion(&corner);
  paint();
  EXPECT_EQ(at(35, 35), kOpaqueRed);
  EXPECT_EQ(at(45, 45), kTransparent) << "the child is cut at its parent's edge";
  EXPECT_EQ(at(55, 5), kOpaqueGreen);
  EXPECT_EQ(at(65, 5), kTransparent) << "outside the clip rectangle";
  EXPECT_EQ(at(75, 75), kOpaqueGreen);
  EXPECT_EQ(at(60, 60), kTransparent) << "outside the clip region";
}

TEST_F(ScenePaintingTest, AnItemWithoutContentsStillDrawsItsChildren) {
  auto* container = add(kBlue, 0, 0, 50, 50);
  // With HasNoContents, the container's blue fill is skipped, while its red child is still drawn.
  container->setFlag(KsGraphicsItem::HasNoContents);
  add(kRed, 10, 10, 10, 10, container);
  paint();
  EXPECT_EQ(at(5, 5), kTransparent);
  EXPECT_EQ(at(15, 15), kOpaqueRed);
}

// The blue background would show only where nothing covers it. Inside the exposed rectangle
// 10..30, red covers it; outside that rectangle, pixels stay untouched.
TEST_F(ScenePaintingTest, TheBackgroundFillsTheExposedPartOnly) {
  view.setBackgroundColor(KsColor(0, 0, 255, 255));
  add(kRed, 0, 0, 100, 100);
  paint(KsRectF(10, 10, 20, 20));
  EXPECT_EQ(at(15, 15), kOpaqueRed);
  EXPECT_EQ(at(5, 5), kTransparent) << "outside the exposed rectangle nothing is drawn";
  EXPECT_EQ(at(35, 35), kTransparent);
  paint();
  EXPECT_EQ(at(5, 5), kOpaqueRed) << "an empty exposed rectangle is the whole window";
}

// Two 10 x 10 updates at (10, 10) and (40, 40) merge into one pending rectangle with inclusive
// edges (10, 10) to (49, 49), because 40 + 10 - 1 = 49. The buffer is then erased, and a paint
// exposing only the first rectangle repaints the whole pending one and clears it. (60, 60) stays
// empty.
TEST_F(ScenePaintingTest, TwoFlushesWidenThePendingRectangleAndAPartialPaintServesAllOfIt) {
  engine_testing::DebugCapture debug;
  add(kRed, 0, 0, 100, 100);
  scene.flush();
  paint();
  view.updateScene({KsRectF(10, 10, 10, 10)});
  view.updateScene({KsRectF(40, 40, 10, 10)});
  EXPECT_EQ(view.pendingDirtyRect(), KsRect::fromEdges(10, 10, 49, 49));
  buffer->device().erase(KsRect(), true);
  paint(KsRectF(10, 10, 10, 10));
  EXPECT_EQ(at(45, 45), kOpaqueRed) << "the whole pending rectangle was repainted";
  EXPECT_EQ(at(60, 60), kTransparent);
  EXPECT_EQ(debug.lines(), (std::vector<std::string> {"KsGraphicsView::drawViewPort hi jack upateRect: ",
                                                      "( 10, 10, 19, 19) to ( 10, 10, 49, 49)"}));
  EXPECT_TRUE(view.pendingDirtyRect().isNull());
}

// A 50 x 50 scene rectangle in a 100 x 100 viewport doubles everything. The item at 10..20 fills
// 20..40 on screen, and the point (30, 30) maps back to (15, 15).
TEST_F(ScenePaintingTest, AViewScalesTheSceneIntoItsViewport) {
  add(kRed, 10, 10, 10, 10);
  view.setSceneRect(KsRectF(0, 0, 50, 50));
  view.setViewportRect(KsRectF(0, 0, 100, 100));
  paint();
  EXPECT_EQ(at(25, 25), kOpaqueRed);
  EXPECT_EQ(at(38, 38), kOpaqueRed);
  EXPECT_EQ(at(42, 42), kTransparent);
  EXPECT_EQ(view.mapViewportToScene(KsPoint(30, 30)), KsPoint(15, 15));
  EXPECT_EQ(view.mapToScene(KsPointF(30, 30)), KsPointF(15, 15));
  EXPECT_EQ(view.mapFromScene(KsPointF(15, 15)), KsPointF(30, 30));
}

// Setting a zero-width scene rectangle, or a viewport with negative height, is ignored, so the
// factor of 2 stays. The item at 0..10 therefore still covers (15, 15).
TEST_F(ScenePaintingTest, AnEmptySceneRectangleLeavesTheMappingAsItWas) {
  view.setSceneRect(KsRectF(0, 0, 50, 50));
  view.setViewportRect(KsRectF(0, 0, 100, 100));
  view.setSceneRect(KsRectF(7, 7, 0, 50));  // no width to divide by
  EXPECT_EQ(view.mapToScene(KsPointF(30, 30)), KsPointF(15, 15));
  view.setViewportRect(KsRectF(0, 0, 100, -5));
  EXPECT_EQ(view.mapToScene(KsPointF(30, 30)), KsPointF(15, 15));
  add(kRed, 0, 0, 10, 10);
  paint();
  EXPECT_EQ(at(15, 15), kOpaqueRed);
}
