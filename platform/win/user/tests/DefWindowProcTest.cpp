/*
 * Tests the default window procedure's mouse and system-command behaviour. Covered are client-only
 * hit testing, caption moves and border sizing through the modal tracking loop, Escape cancelling
 * a drag, caption double-click maximise, SC_* commands, and wheel forwarding from child to parent.
 * FramedWindow forces a hit code and fixed tracking limits so each drag takes a known path.
 * Results are checked against window edges, the message journal filtered by Messages, and the Qt
 * presenter's geometry.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "support/RecordingWindow.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::Journal;
using user_testing::Messages;
using user_testing::Pump;
using user_testing::RecordingWindow;
using user_testing::WindowEdges;
using user_testing::WindowOptions;

namespace {

// Packs screen x and y into the low and high words of an lParam, as mouse messages carry them.
LPARAM ScreenPoint(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A window whose hit test answers `hit` everywhere (and, as the engine's, keeps tracking sizes).
struct FramedWindow {
  explicit FramedWindow(LRESULT hitCode, DWORD style = WS_POPUP) : window(Options(style)), hit(hitCode) {
    // Captures `this`, so a FramedWindow must not be copied or moved after construction; nullopt
    // hands other messages to normal handling.
    window.answer = [this](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (message == WM_NCHITTEST) return hit;
      // Limits tracking to between 50x40 and 250x180, the bounds the BorderDrag cases clamp
      // against.
      if (message == WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT {50, 40};
        limits->ptMaxTrackSize = POINT {250, 180};
        return 0;
      }
      return std::nullopt;
    };
  }
  static WindowOptions Options(DWORD style) {
    WindowOptions options;
    options.style = style;
    return options;
  }
  // Presses at a client point, drags by (dx, dy) and releases there; QTest's events all wait in the
  // queue, so the modal loop that the press starts finds them.
  void drag(QPoint from, int dx, int dy) {
    QWindow* shown = window.presenter();
    QTest::mouseMove(shown, from);
    // Pumping here lets the window see the pointer at `from` before the press, so the press
    // hit-tests there.
    Pump();
    QTest::mousePress(shown, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(shown, from + QPoint(dx, dy));
    QTest::mouseRelease(shown, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, dy));
    Pump();
  }

  RecordingWindow window;
  LRESULT hit;
};

}  // namespace

TEST(DefWindowProc, HitTestIsTheClientInsideAndNowhereOutside) {
  RecordingWindow window;  // (100, 100) to (300, 250)
  // The window's left and top edges are inside, but its right and bottom are exclusive: (299, 249)
  // is the last client pixel and x = 300 is outside.
  EXPECT_EQ(DefWindowProcW(window.handle(), WM_NCHITTEST, 0, ScreenPoint(100, 100)), HTCLIENT);
  EXPECT_EQ(DefWindowProcW(window.handle(), WM_NCHITTEST, 0, ScreenPoint(299, 249)), HTCLIENT);
  EXPECT_EQ(DefWindowProcW(window.handle(), WM_NCHITTEST, 0, ScreenPoint(300, 120)), HTNOWHERE);
  EXPECT_EQ(DefWindowProcW(window.handle(), WM_NCHITTEST, 0, ScreenPoint(static_cast<WORD>(-5), 120)), HTNOWHERE);
}

TEST(DefWindowProc, CaptionDragMovesTheWindowThroughTheSystemCommandAndConsumesTheRelease) {
  FramedWindow framed(HTCAPTION);
  ASSERT_TRUE(framed.window.showAndWait());
  Journal().clear();
  framed.drag(QPoint(10, 10), 30, 20);
  // Moving by (30, 20) from (100, 100) keeps the 200x150 size: 130, 120, 330, 270.
  EXPECT_EQ(WindowEdges(framed.window.handle()), (std::vector<LONG> {130, 120, 330, 270}));
  // The press at client (10, 10) arrives in screen terms as 110,110 with HTCAPTION (2). The move
  // runs as SC_MOVE | HTCAPTION, and the tracking loop takes the release, so neither button-up
  // message is delivered; only the capture change ends it.
  EXPECT_EQ(Messages({WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_MOVE, WM_LBUTTONUP, WM_NCLBUTTONUP, WM_CAPTURECHANGED}),
            (std::vector<std::string> {"WM_NCLBUTTONDOWN 2 110,110", "WM_SYSCOMMAND " + std::to_string(SC_MOVE | HTCAPTION),
                                       "WM_MOVE 0 130,120", "WM_CAPTURECHANGED 0"}));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(framed.window.presenter()->geometry().topLeft(), QPoint(130, 120));
}

struct SizeCase {
  const char* name;
  LRESULT hit;
  int dx, dy;
  // Expected left, top, right and bottom after the drag, from a start of 100, 100, 300, 250.
  std::vector<LONG> rect;
};

class BorderDrag : public testing::TestWithParam<SizeCase> {};

TEST_P(BorderDrag, SizesTheWindowWithinItsTrackingSizes) {
  FramedWindow framed(GetParam().hit);
  ASSERT_TRUE(framed.window.showAndWait());
  framed.drag(QPoint(20, 20), GetParam().dx, GetParam().dy);
  EXPECT_EQ(WindowEdges(framed.window.handle()), GetParam().rect);
}

// Worked clamps: BottomRightBeyondTheLargest asks for 500x450, limited to 250x180, giving right
// 350 and bottom 280. LeftBelowTheSmallest asks for width -300, raised to 50 with the right edge
// kept at 300, so left is 250.
INSTANTIATE_TEST_SUITE_P(
    DefWindowProc, BorderDrag,
    testing::Values(SizeCase {"BottomRight", HTBOTTOMRIGHT, 20, 10, {100, 100, 320, 260}},
                    SizeCase {"BottomRightBeyondTheLargest", HTBOTTOMRIGHT, 300, 300, {100, 100, 350, 280}},
                    SizeCase {"LeftKeepsTheRightEdge", HTLEFT, 10, 0, {110, 100, 300, 250}},
                    SizeCase {"LeftBelowTheSmallest", HTLEFT, 500, 0, {250, 100, 300, 250}},
                    SizeCase {"TopLeft", HTTOPLEFT, -10, -20, {90, 80, 300, 250}},
                    SizeCase {"Top", HTTOP, 5, 5, {100, 105, 300, 250}},
                    SizeCase {"BottomLeft", HTBOTTOMLEFT, 5, 5, {105, 100, 300, 255}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(DefWindowProc, EscapePutsTheWindowBack) {
  FramedWindow framed(HTCAPTION);
  ASSERT_TRUE(framed.window.showAndWait());
  QWindow* shown = framed.window.presenter();
  QTest::mouseMove(shown, QPoint(10, 10));
  Pump();
  QTest::mousePress(shown, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(shown, QPoint(60, 60));
  // Escape during the drag puts the window back at its starting rectangle and releases capture;
  // the button is then released so no button state carries into later tests.
  QTest::keyClick(shown, Qt::Key_Escape);
  Pump();
  EXPECT_EQ(WindowEdges(framed.window.handle()), (std::vector<LONG> {100, 100, 300, 250}));
  EXPECT_EQ(GetCapture(), nullptr);
  QTest::mouseRelease(shown, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  Pump();
}

TEST(DefWindowProc, CaptionDoubleClickTogglesMaximiseOnlyWithTheMaximiseBox) {
  FramedWindow plain(HTCAPTION);
  ASSERT_TRUE(plain.window.showAndWait());
  QTest::mouseMove(plain.window.presenter(), QPoint(10, 10));
  Pump();
  QTest::mouseDClick(plain.window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  Pump();
  // Without WS_MAXIMIZEBOX a caption double click changes nothing.
  EXPECT_FALSE(IsZoomed(plain.window.handle()));

  FramedWindow boxed(HTCAPTION, WS_POPUP | WS_MAXIMIZEBOX);
  ASSERT_TRUE(boxed.window.showAndWait());
  QTest::mouseMove(boxed.window.presenter(), QPoint(10, 10));
  Pump();
  QTest::mouseDClick(boxed.window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  Pump();
  EXPECT_TRUE(IsZoomed(boxed.window.handle()));
  RECT workArea {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  // Maximised, the window fills the work area exactly; a second double click restores the first
  // rectangle.
  EXPECT_EQ(WindowEdges(boxed.window.handle()),
            (std::vector<LONG> {workArea.left, workArea.top, workArea.right, workArea.bottom}));
  // The maximised window now lies under the pointer at its own (10, 10).
  QTest::mouseMove(boxed.window.presenter(), QPoint(10, 10));
  Pump();
  QTest::mouseDClick(boxed.window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  Pump();
  EXPECT_FALSE(IsZoomed(boxed.window.handle()));
  EXPECT_EQ(WindowEdges(boxed.window.handle()), (std::vector<LONG> {100, 100, 300, 250}));
}

TEST(DefWindowProc, SystemCommandsMinimiseMaximiseRestoreAndClose) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  SendMessageW(window.handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(window.handle()));
  SendMessageW(window.handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window.handle()));
  SendMessageW(window.handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(window.handle()));
  Journal().clear();
  SendMessageW(window.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // SC_CLOSE goes through WM_CLOSE, whose default destroys the window, so the handle is stale
  // afterwards.
  EXPECT_EQ(Messages({WM_CLOSE, WM_DESTROY}), (std::vector<std::string> {"WM_CLOSE 0", "WM_DESTROY 0"}));
  EXPECT_FALSE(IsWindow(window.handle()));
}

TEST(DefWindowProc, AChildPassesTheWheelToItsParent) {
  RecordingWindow parent;
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {0, 0, 50, 50}));
  Journal().clear();
  // The child does not handle the wheel itself, so the parent receives it with the same 120 delta
  // and screen point.
  SendMessageW(child.handle(), WM_MOUSEWHEEL, MAKELONG(0, 120), ScreenPoint(110, 110));
  EXPECT_EQ(Messages({WM_MOUSEWHEEL}, parent.handle()), (std::vector<std::string> {"WM_MOUSEWHEEL 120 110,110"}));
}
