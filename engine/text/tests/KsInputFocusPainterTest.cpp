/*
 * Checks the caret painter shared by the whole process: that instance and existing return the same
 * registered object, how drawCaret rounds and colours its line, which items it agrees to draw for,
 * and how ticks alternate shown and hidden phases. The fixture gives every test a focused item in
 * its own scene and makes it the painter's focus item. TearDown stops the blinking so no timer
 * carries over into the next test. Ticks are driven by hand, except in the last test, which waits
 * for the real timer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsHoverFocusEvents.h"
#include "support/BlockCharFormat.h"
#include "support/MessagePump.h"
#include "support/PaintFixture.h"
#include "text/KsGraphicsEditText.h"
#include "text/KsInputFocusPainter.h"
#include "text/KsTextDocument.h"

namespace {

using paint_testing::Buffer;
using paint_testing::InkBounds;

class KsInputFocusPainterTest : public paint_testing::PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    m_caret = KsInputFocusPainter::instance();
    ASSERT_NE(m_caret, nullptr);
    m_scene.setOwnsItems(true);
    m_focus = new KsGraphicsItem(nullptr, &m_scene);
    m_focus->setFlag(KsGraphicsItem::Focusable);
    m_focus->setFocus();
    m_caret->setFocusItem(m_focus);
  }
  // The painter is one object for the process, so blinking left running here would keep ticking
  // into later tests.
  void TearDown() override { m_caret->stopBlinking(); }

  // Whether a caret paint for the item draws.
  bool Draws(KsGraphicsItem* item) {
    Buffer buffer(20, 20);
    // drawCaret returns true even when it refuses to draw, so whether it drew is read only from
    // ink in the buffer.
    EXPECT_TRUE(m_caret->drawCaret(&buffer.painter(), item, KsPointF(4.5, 2), KsPointF(4.5, 12), KsColor()));
    return !InkBounds(buffer.image()).isNull();
  }

  KsInputFocusPainter* m_caret = nullptr;
  KsGraphicsScene m_scene;
  KsGraphicsItem* m_focus = nullptr;
};

}  // namespace

TEST_F(KsInputFocusPainterTest, IsOneProcessWidePainterMadeStopped) {
  EXPECT_EQ(KsInputFocusPainter::instance(), m_caret);
  EXPECT_EQ(KsInputFocusPainter::existing(), m_caret);
  EXPECT_EQ(m_caret->classRecord()->typeId(), ksTypeId("IFPR"));
  EXPECT_EQ(m_caret->classRecord()->factory(), nullptr);
  EXPECT_TRUE(m_caret->isKindOf(KsString("KsRttiObject")));
}

TEST_F(KsInputFocusPainterTest, DrawsTheLineRoundedToWholePixelsInTheGivenColour) {
  Buffer buffer(20, 20);
  // From x 4.5 the line lands on column 5; y 2.2 to 12.5 gives a top at row 2 and a bottom at row
  // 12 or later.
  m_caret->drawCaret(&buffer.painter(), m_focus, KsPointF(4.5, 2.2), KsPointF(4.5, 12.5), KsColor(0, 0, 255));
  const QRect line = InkBounds(buffer.image());
  EXPECT_EQ(line.left(), 5);
  EXPECT_EQ(line.right(), 5);
  EXPECT_EQ(line.top(), 2);
  EXPECT_GE(line.bottom(), 12);
  EXPECT_EQ(buffer.pixel(5, 6), 0xFF0000FFu);
}

TEST_F(KsInputFocusPainterTest, DrawsOnEveryOtherTickOnlyAndNeverBetweenTicks) {
  std::vector<bool> drawn;
  for (int tick = 0; tick < 4; ++tick) {
    // The first paint after a tick may draw; the second stands for a repaint before the next tick
    // and must not draw again.
    drawn.push_back(Draws(m_focus));
    drawn.push_back(Draws(m_focus));  // a repaint before the next tick
    m_caret->tick();
  }
  // Ticks 0 and 2 are shown phases and draw once each; ticks 1 and 3 are hidden and draw nothing.
  EXPECT_EQ(drawn, (std::vector<bool> {true, false, false, false, true, false, false, false}));
}

TEST_F(KsInputFocusPainterTest, DrawsForTheFocusItemAndItsChildrenOnly) {
  auto* child = new KsGraphicsItem(m_focus);
  auto* grandChild = new KsGraphicsItem(child);
  auto* other = new KsGraphicsItem(nullptr, &m_scene);
  // Even with no painter and no item, the call returns true.
  EXPECT_TRUE(m_caret->drawCaret(nullptr, nullptr, KsPointF(), KsPointF(), KsColor()));
  EXPECT_FALSE(Draws(other));
  EXPECT_FALSE(Draws(grandChild));
  EXPECT_EQ(m_caret->tickMarker(), KsInputFocusPainter::kBlinkIntervalMs) << "refused paints change nothing";
  EXPECT_FALSE(m_caret->phase());
  // The direct child draws although the grandchild did not.
  EXPECT_TRUE(Draws(child));
}

TEST_F(KsInputFocusPainterTest, AFocusItemWithoutFocusUsesUpTicksWithoutDrawing) {
  // The painter keeps m_focus as its focus item, but the scene no longer gives it focus.
  m_scene.setFocusItem(nullptr, KsFocusEvent::OtherFocusReason);
  EXPECT_FALSE(Draws(m_focus));
  // The refused paint still sets tickMarker to 0 and turns the phase to true.
  EXPECT_EQ(m_caret->tickMarker(), 0);
  EXPECT_TRUE(m_caret->phase());
}

TEST_F(KsInputFocusPainterTest, ADeletedFocusItemStopsTheCaretWithoutError) {
  m_caret->startBlinking();
  // Deleting the item clears the painter's focus item, and the next tick then stops the blinking.
  delete m_focus;
  EXPECT_EQ(m_caret->focusItem(), nullptr);
  m_caret->tick();
  EXPECT_FALSE(m_caret->isBlinking());
  KsGraphicsItem other;
  EXPECT_FALSE(Draws(&other));
}

// The only test that waits for the real 600 ms timer: three ticks, each shown by a caret paint.
TEST_F(KsInputFocusPainterTest, TheBlinkTimerTicksEvery600MillisecondsAndTheCaretAlternates) {
  KsGraphicsEditText text(nullptr, &m_scene);
  text.setFlag(KsGraphicsItem::Focusable);
  text.resize(100, 20);
  text_testing::Fill(text.document(), u"abc", {0}, {0});
  text.document()->cursor().setPosition(1);
  text.document()->anchor().setPosition(1);
  const auto start = std::chrono::steady_clock::now();
  text.setFocus();
  ASSERT_TRUE(m_caret->isBlinking());
  std::vector<bool> shown;
  // Every paint uses a fresh buffer. Fill's default format is transparent and draws no text, so
  // the caret is the only ink.
  const auto paint = [&] {
    Buffer buffer(100, 20);
    text.paint(&buffer.painter());
    shown.push_back(!InkBounds(buffer.image()).isNull());
  };
  paint();
  for (int tick = 0; tick < 3; ++tick) {
    // A paint sets tickMarker to 0, and the timer's next tick puts it back to the blink interval;
    // that is what each wait looks for.
    ASSERT_TRUE(engine_testing::PumpMessagesUntil(
        [&] { return m_caret->tickMarker() == KsInputFocusPainter::kBlinkIntervalMs; }, 20000))
        << "tick " << tick;
    paint();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Shown, hidden, shown, hidden: one phase for the first paint, then one per tick.
  EXPECT_EQ(shown, (std::vector<bool> {true, false, true, false}));
  // Three ticks must take at least three intervals; 590 leaves 10 ms of slack in each.
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 590));
}
