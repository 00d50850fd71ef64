/*
 * Tests the graphics edit text against pixel buffers. It must paint nothing when new, and draw
 * each fragment in its format moved by the text origin. In a scene it is clipped to the item, and
 * it fills the selection. Only some width changes invalidate the layout. The shared caret painter
 * follows focus, blinks on ticks and stops when its item goes.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "scene/KsGraphicsScene.h"
#include "scene/KsHoverFocusEvents.h"
#include "support/BlockCharFormat.h"
#include "support/PaintFixture.h"
#include "text/KsGraphicsEditText.h"
#include "text/KsInputFocusPainter.h"
#include "text/KsTextDocument.h"
#include "text/KsTextFormat.h"
#include "text/KsTextLayoutEngine.h"

namespace {

using paint_testing::Buffer;
using paint_testing::InkBounds;
using text_testing::Fill;

const KsColor kRed(255, 0, 0);
const KsColor kGreen(0, 255, 0);
// Pixels read as 0xAARRGGBB.
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kOpaqueGreen = 0xFF00FF00;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

class KsGraphicsEditTextTest : public paint_testing::PaintTest {};

// Paints outside any scene into a fresh 120 by 60 buffer.
QImage Paint(KsGraphicsEditText* text) {
  Buffer buffer(120, 60);
  text->paint(&buffer.painter());
  return buffer.image();
}

}  // namespace

TEST_F(KsGraphicsEditTextTest, ANewEditTextPaintsNothingAndHasItsCaretOnePixelInsideItsLeftEdge) {
  KsGraphicsEditText text;
  EXPECT_EQ(text.objectName(), KsString(u"graphicsEditText"));
  EXPECT_TRUE(text.hasFlag(KsGraphicsItem::ClipsToShape));
  EXPECT_EQ(text.textOrigin(), KsPointF(0, 0));
  text.resize(50, 20);
  EXPECT_TRUE(InkBounds(Paint(&text)).isNull());
  KsPoint top;
  KsPoint bottom;
  ASSERT_TRUE(text.layoutEngine()->cursorLine(*text.document(), text.boundingRect(), &top, &bottom));
  EXPECT_EQ(top, KsPoint(1, 0));
  EXPECT_EQ(bottom, KsPoint(1, 20));
}

TEST_F(KsGraphicsEditTextTest, DrawsEachFragmentWithItsFormatWhereTheLayoutPutsItMovedByTheTextOrigin) {
  KsGraphicsEditText text;
  text.resize(60, 40);
  // Fragments start at 0, 4 and 9 and use formats 0, 1 and 0, which draw red, green and red
  // blocks.
  Fill(text.document(), u"abcdefghijkl", {0, 4, 9}, {0, 1, 0}, {kRed, kGreen});
  // Moved by (3, 1): "abcd" on 3..30, "efghi" on 31..65, "jkl" on 3..23 of the next line.
  text.setTextOrigin(KsPointF(2.5, 1.4));
  Buffer buffer(80, 40);
  text.paint(&buffer.painter());
  struct Case {
    int x;
    int y;
    std::uint32_t pixel;
  };
  // Corner pixels of each block, then the pixels just outside them that must stay empty.
  const Case cases[] = {{3, 1, kOpaqueRed},    {30, 14, kOpaqueRed}, {31, 1, kOpaqueGreen}, {65, 14, kOpaqueGreen},
                        {3, 15, kOpaqueRed},   {23, 28, kOpaqueRed}, {2, 1, 0},             {3, 0, 0},
                        {66, 1, 0},            {24, 15, 0},          {3, 29, 0}};
  for (const Case& c : cases) EXPECT_EQ(buffer.pixel(c.x, c.y), c.pixel) << c.x << ", " << c.y;
}

TEST_F(KsGraphicsEditTextTest, InASceneTheTextIsClippedToTheItem) {
  KsGraphicsScene scene;
  KsGraphicsEditText text(nullptr, &scene);
  text.resize(60, 40);
  Fill(text.document(), u"abcdefghijkl", {0, 4, 9}, {0, 1, 0}, {kRed, kGreen});
  Buffer buffer(80, 40);
  scene.drawItems(&buffer.painter(), nullptr, KsRectF(0, 0, 80, 40));
  // The item is 60 wide, so column 59 is drawn and column 60 is clipped.
  EXPECT_EQ(buffer.pixel(59, 0), kOpaqueGreen);
  EXPECT_EQ(buffer.pixel(60, 0), 0u);
  EXPECT_EQ(buffer.pixel(0, 14), kOpaqueRed);
}

TEST_F(KsGraphicsEditTextTest, FillsTheSelectionBetweenCursorAndAnchorInTranslucentBlue) {
  KsGraphicsEditText text;
  text.resize(100, 30);
  Fill(text.document(), u"abcdefghij", {0}, {0});
  text.setTextOrigin(KsPointF(4, 2));
  text.document()->anchor().setPosition(2);
  text.document()->cursor().setPosition(5);
  Buffer buffer(120, 40);
  text.paint(&buffer.painter());
  // The carets at 12 and 33, 15 rows high, moved by the origin.
  EXPECT_EQ(InkBounds(buffer.image()), QRect(16, 2, 22, 15));
  const std::uint32_t pixel = buffer.pixel(20, 8);
  // Alpha 64, with no red or green.
  EXPECT_EQ(pixel >> 24, 64u) << std::hex << pixel;
  EXPECT_EQ((pixel >> 8) & 0xFFFF, 0u) << std::hex << pixel;
  // Blue is 151 scaled by alpha 64, within 1.
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 151 * 64 / 255, 1) << std::hex << pixel;

  text.document()->cursor().setPosition(2);
  // Equal positions draw no selection, and no caret is drawn without focus.
  EXPECT_TRUE(InkBounds(Paint(&text)).isNull()) << "cursor on the anchor: no selection";
}

TEST_F(KsGraphicsEditTextTest, AWidthChangeInvalidatesTheLayoutOnlyWhenTheFirstTextFormatDependsOnTheWidth) {
  KsGraphicsEditText text;
  text.resize(100, 20);
  KsTextLayoutEngine* engine = text.layoutEngine();
  // All three invalidation flags set.
  engine->setFlags(7);
  text.resize(120, 20);
  EXPECT_EQ(engine->flags(), 7) << "the flag is clear";
  text.document()->textFormats()[0]->setWidthDependent(true);
  text.resize(120, 40);
  EXPECT_EQ(engine->flags(), 7) << "the width stays";
  text.setPos(30, 30);
  EXPECT_EQ(engine->flags(), 7);
  text.resize(90, 40);
  // Only flag 1 is cleared, so 7 becomes 6.
  EXPECT_EQ(engine->flags(), 6);
  engine->setFlags(7);
  text.document()->textFormats().clear();
  text.resize(80, 40);
  // Without a text format the width change is ignored.
  EXPECT_EQ(engine->flags(), 7) << "no text format";
}

TEST_F(KsGraphicsEditTextTest, GainingFocusStartsTheCaretBlinkingForItAndLosingFocusStopsIt) {
  KsGraphicsScene scene;
  KsGraphicsEditText first(nullptr, &scene);
  KsGraphicsEditText second(nullptr, &scene);
  for (KsGraphicsEditText* text : {&first, &second}) {
    text->setFlag(KsGraphicsItem::Focusable);
    text->resize(100, 20);
  }
  // The painter is one per process, so focus moves between both texts share it.
  KsInputFocusPainter* caret = KsInputFocusPainter::instance();
  first.setFocus();
  EXPECT_EQ(caret->focusItem(), &first);
  EXPECT_TRUE(caret->isBlinking());
  EXPECT_EQ(caret->timer().interval(), KsInputFocusPainter::kBlinkIntervalMs);
  second.setFocus();
  EXPECT_EQ(caret->focusItem(), &second);
  EXPECT_TRUE(caret->isBlinking());
  scene.setFocusItem(nullptr, KsFocusEvent::OtherFocusReason);
  EXPECT_FALSE(caret->isBlinking());
}

TEST_F(KsGraphicsEditTextTest, TheFocusedTextShowsItsCaretForOneTickAndHidesItForTheNext) {
  KsGraphicsScene scene;
  KsGraphicsEditText text(nullptr, &scene);
  text.setFlag(KsGraphicsItem::Focusable);
  text.resize(100, 30);
  Fill(text.document(), u"abcdef", {0}, {0});
  text.document()->cursor().setPosition(3);
  text.document()->anchor().setPosition(3);
  text.setTextOrigin(KsPointF(10.4, 3.5));
  text.setFocus();
  KsInputFocusPainter* caret = KsInputFocusPainter::instance();
  // Stopped so the test drives ticks by hand.
  caret->stopBlinking();  // ticks come by hand

  Buffer shown(120, 60);
  text.paint(&shown.painter());
  const QRect line = InkBounds(shown.image());
  // A one-pixel-wide caret line at the cursor, moved by the origin.
  EXPECT_EQ(line.left(), 29);
  EXPECT_EQ(line.right(), 29);
  EXPECT_EQ(line.top(), 4);
  EXPECT_GE(line.bottom(), 17);
  EXPECT_EQ(shown.pixel(29, 10), kOpaqueBlack);

  // The first paint spent the marker left by setFocusItem.
  EXPECT_TRUE(InkBounds(Paint(&text)).isNull()) << "a repaint before the next tick";
  scene.flush();
  // A tick sets the marker again; with the phase now true this paint hides the caret.
  caret->tick();
  EXPECT_TRUE(scene.isUpdatePending()) << "a tick repaints the focus item";
  EXPECT_TRUE(InkBounds(Paint(&text)).isNull()) << "hidden for this tick";
  caret->tick();
  // The second tick flips the phase back, and the caret draws in the same place.
  EXPECT_EQ(InkBounds(Paint(&text)), line) << "shown again";

  scene.setFocusItem(nullptr, KsFocusEvent::OtherFocusReason);
  scene.flush();
  // Without focus the tick returns before repainting. The marker stays 0 from the last paint.
  caret->tick();
  EXPECT_FALSE(scene.isUpdatePending()) << "without focus a tick does nothing";
  EXPECT_EQ(caret->tickMarker(), 0);
}

TEST_F(KsGraphicsEditTextTest, DestroyingTheFocusedTextStopsTheCaret) {
  KsGraphicsScene scene;
  auto* text = new KsGraphicsEditText(nullptr, &scene);
  text->setFlag(KsGraphicsItem::Focusable);
  text->setFocus();
  KsInputFocusPainter* caret = KsInputFocusPainter::instance();
  ASSERT_TRUE(caret->isBlinking());
  // Deleting the item stops the timer at once, without waiting for a tick.
  delete text;
  EXPECT_FALSE(caret->isBlinking());
  EXPECT_EQ(caret->focusItem(), nullptr);
}
