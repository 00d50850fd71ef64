// The window system on a real X server (Xvfb, no window manager, no compositing manager): what
// shows on screen and what real pointer and keyboard input becomes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "kernel/Time.h"
#include "support/RecordingWindow.h"
#include "support/XServer.h"
#include "testing/ChildProcess.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::At;
using user_testing::FillWindow;
using user_testing::Journal;
using user_testing::Messages;
using user_testing::PaintedDc;
using user_testing::Pump;
using user_testing::PumpUntil;
using user_testing::RecordingWindow;
using user_testing::RunWhilePumping;
using user_testing::Screenshots;
using user_testing::WindowOptions;
using user_testing::Xdotool;

namespace {

// Opaque ARGB colour compared directly with QImage::pixel results, so each screenshot must
// reproduce it exactly.
constexpr std::uint32_t kGreen = 0xFF00C000;

class X11Test : public testing::Test {
 protected:
  // Asserting here stops every test before it touches the window system when no X display is set.
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run"; }

  QImage screenshot() { return m_screenshots.take(); }
  // Passes the predicate to Screenshots::takeShowing; tests use it to wait for a frame showing the
  // expected pixels and check isNull on the result.
  QImage screenshotShowing(const std::function<bool(const QImage&)>& shows) { return m_screenshots.takeShowing(shows); }

 private:
  Screenshots m_screenshots;
};

// Filter for the step sequences: pointer moves, hit tests and cursor messages are left out, so
// each step compares only buttons, keys and characters.
const std::vector<UINT> kButtons {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN,
                                  WM_NCLBUTTONUP, WM_KEYDOWN,   WM_KEYUP,         WM_CHAR};

}  // namespace

// Screen points below are the layered window's origin (100,100) plus a source pixel, e.g.
// (110,110) is source (10,10) in the opaque third.
TEST_F(X11Test, LayeredWindowShowsOpaquePixelsExactHalfPixelsPremultipliedAndHolesTheWindowBeneath) {
  WindowOptions beneathOptions;
  beneathOptions.rect = RECT {40, 40, 260, 200};
  RecordingWindow beneath(beneathOptions);
  ASSERT_TRUE(beneath.showAndWait());
  FillWindow(beneath.handle(), kGreen);

  WindowOptions layeredOptions;
  layeredOptions.exStyle = WS_EX_LAYERED;
  layeredOptions.rect = RECT {100, 100, 220, 160};
  RecordingWindow layered(layeredOptions);
  ASSERT_TRUE(layered.showAndWait());
  // Left third opaque, middle third red at 50 % (premultiplied), right third transparent.
  PaintedDc source(120, 60, 0);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) source.pixels[y * 120 + x] = x < 40 ? 0xFF0AC81E : (x < 80 ? 0x80800000 : 0);
  }
  const POINT origin {0, 0};
  const SIZE size {120, 60};
  // Constant alpha 255 with AC_SRC_ALPHA lets each pixel's own alpha alone decide the blend.
  const BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Null position and screen DC leave the window where it is; the 120x60 size matches the window's
  // rect exactly.
  ASSERT_TRUE(UpdateLayeredWindow(layered.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_ALPHA));

  // Waits for both the opaque third and the hole to show, so the checks below do not read an
  // earlier frame.
  const QImage shot = screenshotShowing([](const QImage& image) {
    return image.pixel(110, 110) == 0xFF0AC81E && image.pixel(200, 130) == kGreen;
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixel(110, 110), 0xFF0AC81Eu) << "opaque pixels exact";
  // Source (39,59), the bottom pixel of the last opaque column.
  EXPECT_EQ(shot.pixel(139, 159), 0xFF0AC81Eu);
  EXPECT_EQ(shot.pixel(150, 130), 0xFF800000u) << "without a compositing manager X shows the premultiplied value";
  EXPECT_EQ(shot.pixel(200, 130), kGreen) << "the transparent third shows the window beneath";
  // Source (119,59), the window's last pixel, inside the transparent third.
  EXPECT_EQ(shot.pixel(219, 159), kGreen);
  // Inside the window beneath but outside the layered window.
  EXPECT_EQ(shot.pixel(50, 50), kGreen);

  // The hole lets the pointer through to the window beneath, as it shows it.
  Journal().clear();
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove 200 130 click 1")));
  ASSERT_TRUE(PumpUntil([&] { return !Messages({WM_LBUTTONUP}).empty(); }));
  // Screen (200,130) minus beneath's origin (40,40) gives client 160,90; wParam 1 is MK_LBUTTON.
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}), (std::vector<std::string> {"WM_LBUTTONDOWN 1 160,90"}));
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}, beneath.handle()).size(), 1u);
}

TEST_F(X11Test, PointerAndKeyboardArriveAsTheWin32Sequences) {
  WindowOptions options;
  options.doubleClicks = true;
  options.rect = RECT {300, 300, 500, 450};
  RecordingWindow window(options);
  // Capture on press and release on button up, so a drag that leaves the window still delivers its
  // moves and button up here.
  window.answer = [&window](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDOWN) SetCapture(window.handle());
    if (message == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  ASSERT_TRUE(window.showAndWait());
  FillWindow(window.handle(), kGreen);
  // The pointer is brought into the window and pending messages are pumped, so those messages fall
  // before the first journal clear.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(310, 320))));
  Pump();

  struct Step {
    const char* what;
    std::string start;
    std::string commands;
    std::vector<std::string> expected;
  };
  // Each step presses at a point of its own, so that no press makes a double click with the last.
  const std::vector<Step> steps {
      {"click", At(310, 320), "click 1", {"WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20"}},
      {"double click", At(340, 320), "click --repeat 2 --delay 40 1",
       {"WM_LBUTTONDOWN 1 40,20", "WM_LBUTTONUP 0 40,20", "WM_LBUTTONDBLCLK 1 40,20", "WM_LBUTTONUP 0 40,20"}},
      {"drag outside", At(370, 320), "mousedown 1 mousemove 250 260 mouseup 1",
       {"WM_LBUTTONDOWN 1 70,20", "WM_LBUTTONUP 0 -50,-40"}},
      {"key a", At(400, 320), "key a", {"WM_KEYDOWN 65", "WM_CHAR 97", "WM_KEYUP 65"}},
  };
  // Client points in the expectations are screen points minus the window origin (300,300); the
  // drag ends at screen 250,260, i.e. -50,-40.
  for (const Step& step : steps) {
    ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + step.start)));
    Pump();
    Journal().clear();
    ASSERT_TRUE(RunWhilePumping(Xdotool(step.commands))) << step.what;
    // PumpUntil's result is not asserted; a timeout shows up as a mismatch in the comparison
    // below.
    PumpUntil([&] { return Messages(kButtons).size() >= step.expected.size(); });
    EXPECT_EQ(Messages(kButtons), step.expected) << step.what;
  }
  // The drag's moves outside the window came under the capture, in client points.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(430, 320))));
  Pump();
  Journal().clear();
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousedown 1 mousemove 250 260 mouseup 1")));
  PumpUntil([&] { return !Messages({WM_LBUTTONUP}).empty(); });
  const std::vector<std::string> moves = Messages({WM_MOUSEMOVE});
  ASSERT_FALSE(moves.empty());
  // The last move is the release point, screen 250,260, i.e. client -50,-40, with MK_LBUTTON still
  // set.
  EXPECT_EQ(moves.back(), "WM_MOUSEMOVE 1 -50,-40");

  // The key message carries the key's scan code.
  ASSERT_TRUE(RunWhilePumping(Xdotool("key a")));
  PumpUntil([&] { return Messages({WM_KEYUP}).size() >= 1; });
  // The journal was not cleared after the drag, but the drag adds no key messages, so the first
  // WM_KEYDOWN is this key's.
  const auto down = std::find_if(Journal().begin(), Journal().end(), [](const auto& seen) { return seen.message == WM_KEYDOWN; });
  ASSERT_NE(down, Journal().end());
  // Bits 16 to 23 of the key message's lParam hold the scan code.
  EXPECT_EQ((down->lParam >> 16) & 0xFF, 0x1E) << "A's scan code";
  // The low word is the repeat count, 1 for a single press.
  EXPECT_EQ(down->lParam & 0xFFFF, 1) << "repeat count";
}

TEST_F(X11Test, CaptionDragMovesTheWindow) {
  WindowOptions options;
  options.rect = RECT {600, 200, 800, 350};
  RecordingWindow window(options);
  window.answer = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Every point of the window reports as caption, so a press in the client area starts a window
    // move.
    if (message == WM_NCHITTEST) return HTCAPTION;
    return std::nullopt;
  };
  ASSERT_TRUE(window.showAndWait());
  FillWindow(window.handle(), kGreen);
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove 650 250 mousedown 1 mousemove 690 300 mouseup 1")));
  ASSERT_TRUE(PumpUntil([&window] {
    RECT rect {};
    GetWindowRect(window.handle(), &rect);
    // The drag moves by (40,50): 600+40 and 200+50; no capture left means the move has ended.
    return rect.left == 640 && rect.top == 250 && GetCapture() == nullptr;
  }));
  const QImage shot = screenshotShowing([](const QImage& image) {
    // (605,205) lies inside the old rect but above and left of the new one at (640,250).
    return image.pixel(645, 255) == kGreen && image.pixel(605, 205) != kGreen;
  });
  EXPECT_EQ(shot.pixel(645, 255), kGreen) << "it shows where it went";
  EXPECT_NE(shot.pixel(605, 205), kGreen) << "and not where it was";
}

TEST_F(X11Test, TheApplicationLosingTheKeyboardDeactivatesItsWindowsUntilItComesBack) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  // Waits for Qt to report the application active before checking which window Win32 considers
  // active.
  ASSERT_TRUE(PumpUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  ASSERT_EQ(GetActiveWindow(), window.handle());
  Journal().clear();
  ASSERT_TRUE(RunWhilePumping(
      {"sh", "-c", "xdotool windowfocus \"$(xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p')\""}));
  ASSERT_TRUE(PumpUntil([] { return !Messages({WM_ACTIVATEAPP}).empty(); }));
  // On losing the keyboard the window is deactivated before the application, then focus goes with
  // no successor (wParam 0).
  EXPECT_EQ(Messages({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
            (std::vector<std::string> {"WM_ACTIVATE 0", "WM_ACTIVATEAPP 0", "WM_KILLFOCUS 0"}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);

  Journal().clear();
  // The keyboard goes back to the presenter's own X window.
  ASSERT_TRUE(RunWhilePumping(Xdotool("windowfocus " + std::to_string(window.presenter()->winId()))));
  ASSERT_TRUE(PumpUntil([] { return !Messages({WM_ACTIVATEAPP}).empty(); }));
  // On return the order is reversed: the application is activated before its window.
  EXPECT_EQ(Messages({WM_ACTIVATEAPP, WM_ACTIVATE}), (std::vector<std::string> {"WM_ACTIVATEAPP 1", "WM_ACTIVATE 1"}));
  EXPECT_EQ(GetActiveWindow(), window.handle()) << "the window the keyboard came back to";
}

TEST_F(X11Test, TopMostWindowsStayOnTopOfWindowsRaisedAfterThemAndToolWindowsAreUtilityWindows) {
  WindowOptions topOptions;
  topOptions.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  topOptions.rect = RECT {100, 500, 300, 600};
  RecordingWindow top(topOptions);
  // SW_SHOWNA shows the top-most window without activating it, so the normal window shown next
  // becomes the active one.
  ASSERT_TRUE(top.showAndWait(SW_SHOWNA));
  FillWindow(top.handle(), 0xFFC00000);
  WindowOptions normalOptions;
  normalOptions.rect = RECT {150, 520, 400, 700};
  RecordingWindow normal(normalOptions);
  ASSERT_TRUE(normal.showAndWait());
  FillWindow(normal.handle(), kGreen);
  SetWindowPos(normal.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // (200,550) lies in both windows, so only the top-most order decides its colour; (350,650) lies
  // only in the normal window.
  const QImage shot = screenshotShowing([](const QImage& image) {
    return image.pixel(200, 550) == 0xFFC00000 && image.pixel(350, 650) == kGreen;
  });
  EXPECT_EQ(shot.pixel(200, 550), 0xFFC00000u) << "the top-most window over the one raised last";
  EXPECT_EQ(shot.pixel(350, 650), kGreen);

  // Asks the X server for the window type that the tool-window style set on the top-most window's
  // X window.
  ks_testing::ChildProcess xprop("xprop", {"-id", std::to_string(top.presenter()->winId()), "_NET_WM_WINDOW_TYPE"});
  const std::optional<std::string> type = xprop.readToEnd(std::chrono::seconds(20));
  ASSERT_TRUE(type.has_value());
  EXPECT_NE(type->find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << *type;
}
