// An edit text in a real (offscreen) frame window: its caret blinks in the window's frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/KsApplication.h"
#include "gdi/DeviceSurface.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "support/BlockCharFormat.h"
#include "support/MessagePump.h"
#include "text/KsGraphicsEditText.h"
#include "text/KsInputFocusPainter.h"
#include "text/KsTextDocument.h"
#include "user/User.h"
#include "window/KsFrameWindow.h"
#include "window/KsNativeWindow.h"
#include "window/KsWindow.h"

namespace {

// The value a caret pixel reads as: full alpha with zero colour channels, taken as one 32-bit word
// of the back buffer.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
// Each phase of the blink gets up to 20 seconds of pumping before the test fails.
constexpr int kWaitMs = 20000;

class KsGraphicsEditTextWindowTest : public testing::Test {
 protected:
  void TearDown() override {
    MSG message {};
    // Dispatches up to 10000 pending messages, so timers and paints queued by the test run while
    // the window and application still exist.
    for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
  }

  // A pixel of the back buffer the window was last drawn from; 0 before the first frame.
  std::uint32_t FramePixel(int x, int y) {
    const KsWindow* native = window.view()->window();
    if (native == nullptr || native->nativeWindow() == nullptr) return 0;
    KsMemoryPaintDevice& device = native->nativeWindow()->adapter().device();
    device.begin();
    const winport::PixelSurface surface = winport::SurfaceOfDc(device.dc());
    std::uint32_t pixel = 0;
    // Coordinates beyond the surface's width or height give 0 instead of reading past the bits.
    if (x < surface.width && y < surface.height) {
      // Rows are stride bytes apart: the row is found in bytes, then the column is indexed in
      // 32-bit pixels.
      pixel = reinterpret_cast<const std::uint32_t*>(surface.bits + y * surface.stride)[x];
    }
    device.end();
    return pixel;
  }

  KsApplication application;
  KsFrameWindow window;
};

}  // namespace

TEST_F(KsGraphicsEditTextWindowTest, TheFocusedTextsCaretBlinksInTheWindowEvery600Milliseconds) {
  window.setGeometry(0, 0, 200, 100);
  auto* text = new KsGraphicsEditText(&window);
  text->setFlag(KsGraphicsItem::Focusable);
  text->setPos(20, 20);
  text->resize(100, 30);
  text_testing::Fill(text->document(), u"abc", {0}, {0});
  text->document()->cursor().setPosition(1);
  text->document()->anchor().setPosition(1);
  // Shown without activation; keyboard focus comes from setFocus on the item.
  window.show(SW_SHOWNOACTIVATE);
  // Timed from before focusing, so showing, hiding and showing again must span at least two blink
  // intervals.
  const auto start = std::chrono::steady_clock::now();
  text->setFocus();
  ASSERT_TRUE(KsInputFocusPainter::instance()->isBlinking());

  // The caret line 5 pixels into the text (7 pixels of "a", less 2), in window coordinates.
  const KsPointF caret = text->mapToScene(KsPointF(5, 7));
  const auto caretShows = [&] { return FramePixel(ksRound(caret.x), ksRound(caret.y)) == kOpaqueBlack; };
  // Pumps messages until the window's last frame has the caret pixel black.
  ASSERT_TRUE(engine_testing::PumpMessagesUntil(caretShows, kWaitMs)) << "shown";
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return !caretShows(); }, kWaitMs)) << "hidden";
  ASSERT_TRUE(engine_testing::PumpMessagesUntil(caretShows, kWaitMs)) << "shown again";
  // After the first showing, each of the two changes takes a blink interval; 590 instead of 600
  // leaves 10 ms of slack per interval.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * 590));
  // Pumping messages for seconds must not have taken focus from the text.
  EXPECT_TRUE(text->hasFocus());
}
