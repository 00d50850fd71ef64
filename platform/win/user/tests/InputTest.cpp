/*
 * Drives Qt input into a window's presenter QWindow through QTest and checks, from the Journal of
 * recorded messages, that it reaches the window procedures as the Win32 sequence would. The table
 * cases run through InputTable, and the other tests cover activation and focus, coalesced moves,
 * routing to children, where input sits in the retrieval order, when routing happens, and hit
 * testing on layered windows. Each test follows the same order: show the window, move the pointer
 * to where the action starts, Pump, clear the Journal, act, Pump again, then compare the filtered
 * messages. Clearing before acting keeps the showing and the first move out of the expected lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>

#include "kernel/Time.h"
#include "support/RecordingWindow.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::Journal;
using user_testing::Messages;
using user_testing::Pump;
using user_testing::RecordingWindow;
using user_testing::WindowOptions;
using user_testing::kInputMessages;

namespace {

// The window lies at (100, 100), 200 x 150: client (10, 20) is screen (110, 120).
struct InputCase {
  // Becomes the suffix of the test's name, so it must stay a valid gtest name: letters, digits and
  // underscores only.
  const char* name;
  // Passed on as WindowOptions::doubleClicks. With it set, the second press of a QTest double
  // click is expected as WM_LBUTTONDBLCLK; without it, the same press is expected as a second
  // WM_LBUTTONDOWN.
  bool doubleClicks;
  bool captureOnPress;         // the window takes the capture on a left press, as the engine's does
  LRESULT hitTest;             // what the window answers to WM_NCHITTEST
  // Gets the presenter QWindow and sends Qt events to it in client coordinates.
  std::function<void(QWindow*)> act;
  // Journal lines for this window, in order. Mouse messages read "name wParam x,y": 1 is
  // MK_LBUTTON, and 6 is MK_RBUTTON | MK_SHIFT. WM_SETCURSOR reads "hit code,mouse message", so
  // "1,513" is HTCLIENT with WM_LBUTTONDOWN. Non-client messages carry the hit code and screen
  // coordinates. A list that does not start with WM_NCHITTEST drops both the hit-test and the
  // cursor messages from the comparison.
  std::vector<std::string> expected;
};

// Sends the wheel synchronously with an angle delta of (0, delta), its global point mapped from
// the window, no pixel delta and no buttons. The Wheel case expects the delta unchanged (-240, two
// notches of 120) and the point in screen coordinates (110,120).
void Wheel(QWindow* window, QPoint local, int delta) {
  QWheelEvent event(QPointF(local), QPointF(window->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window, &event);
}

// Kept in a function-local static, so the table is built once, on the first call.
const std::vector<InputCase>& Cases() {
  static const std::vector<InputCase> cases {
      {"Click", false, false, HTCLIENT,
       [](QWindow* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); },
       {"WM_NCHITTEST 0 110,120", "WM_SETCURSOR 1,513", "WM_LBUTTONDOWN 1 10,20", "WM_NCHITTEST 0 110,120",
        "WM_SETCURSOR 1,514", "WM_LBUTTONUP 0 10,20"}},
      {"RightClickWithShift", false, false, HTCLIENT,
       [](QWindow* w) { QTest::mouseClick(w, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20)); },
       {"WM_NCHITTEST 0 110,120", "WM_SETCURSOR 1,516", "WM_RBUTTONDOWN 6 10,20", "WM_NCHITTEST 0 110,120",
        "WM_SETCURSOR 1,517", "WM_RBUTTONUP 4 10,20"}},
      {"DoubleClickWithClassStyle", true, false, HTCLIENT,
       [](QWindow* w) { QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); },
       {"WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20", "WM_LBUTTONDBLCLK 1 10,20", "WM_LBUTTONUP 0 10,20"}},
      {"DoubleClickWithoutClassStyle", false, false, HTCLIENT,
       [](QWindow* w) { QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); },
       {"WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20", "WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20"}},
      {"TwoSeparateClicksAreNoDoubleClick", true, false, HTCLIENT,
       [](QWindow* w) {
         // Two mouseClick calls, unlike one mouseDClick, must come out as two plain presses, even
         // though the class asks for double clicks.
         QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
         QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
       },
       {"WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20", "WM_LBUTTONDOWN 1 10,20", "WM_LBUTTONUP 0 10,20"}},
      {"NonClientClick", false, false, HTCAPTION,
       [](QWindow* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); },
       {"WM_NCHITTEST 0 110,120", "WM_SETCURSOR 2,513", "WM_NCLBUTTONDOWN 2 110,120", "WM_NCHITTEST 0 110,120",
        "WM_SETCURSOR 2,514", "WM_NCLBUTTONUP 2 110,120"}},
      {"NonClientDoubleClickNeedsNoClassStyle", false, false, HTCAPTION,
       [](QWindow* w) { QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); },
       {"WM_NCLBUTTONDOWN 2 110,120", "WM_NCLBUTTONUP 2 110,120", "WM_NCLBUTTONDBLCLK 2 110,120",
        "WM_NCLBUTTONUP 2 110,120"}},
      {"Wheel", false, false, HTCLIENT, [](QWindow* w) { Wheel(w, QPoint(10, 20), -240); },
       {"WM_MOUSEWHEEL -240 110,120"}},
      {"DragOutsideUnderCapture", false, true, HTCLIENT,
       [](QWindow* w) {
         // The window takes the capture on the press, so the move and the release at (-20,-30),
         // outside the client area, still reach it in its own client coordinates. The
         // ReleaseCapture it does on the up then ends the list with WM_CAPTURECHANGED.
         QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
         QTest::mouseMove(w, QPoint(-20, -30));
         QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -30));
       },
       {"WM_NCHITTEST 0 110,120", "WM_SETCURSOR 1,513", "WM_LBUTTONDOWN 1 10,20", "WM_MOUSEMOVE 1 -20,-30",
        "WM_LBUTTONUP 0 -20,-30", "WM_CAPTURECHANGED 0"}},
      {"DragOutsideWithoutCaptureIsLost", false, false, HTCLIENT,
       [](QWindow* w) {
         // No capture is taken here, so the move and the release outside the window reach it not
         // at all: only the press is recorded.
         QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
         QTest::mouseMove(w, QPoint(-20, -30));
         QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -30));
       },
       {"WM_NCHITTEST 0 110,120", "WM_SETCURSOR 1,513", "WM_LBUTTONDOWN 1 10,20"}},
      {"KeyTypesACharacter", false, false, HTCLIENT, [](QWindow* w) { QTest::keyClick(w, Qt::Key_A); },
       {"WM_KEYDOWN 65", "WM_CHAR 97", "WM_KEYUP 65"}},
      {"ShiftedKey", false, false, HTCLIENT, [](QWindow* w) { QTest::keyClick(w, 'A', Qt::ShiftModifier); },
       {"WM_KEYDOWN 16", "WM_KEYDOWN 65", "WM_CHAR 65", "WM_KEYUP 65", "WM_KEYUP 16"}},
      {"AltKeyIsASystemKey", false, false, HTCLIENT, [](QWindow* w) { QTest::keyClick(w, Qt::Key_X, Qt::AltModifier); },
       {"WM_SYSKEYDOWN 18", "WM_SYSKEYDOWN 88", "WM_SYSCHAR 120", "WM_SYSKEYUP 88", "WM_SYSKEYUP 18"}},
  };
  return cases;
}

class InputTable : public testing::TestWithParam<InputCase> {};

}  // namespace

// Runs one InputCase: a RecordingWindow is set up from the case's options, and its answer hook
// plays the hit test and the capture.
TEST_P(InputTable, QtInputArrivesAsTheWin32Sequence) {
  const InputCase& input = GetParam();
  WindowOptions options;
  options.doubleClicks = input.doubleClicks;
  RecordingWindow window(options);
  // Runs for each message the window gets. It returns a value only for the messages it answers and
  // std::nullopt for every other one.
  window.answer = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The answered hit code decides both the first half of WM_SETCURSOR's pair and whether the
    // client or the non-client button messages follow. HTCAPTION gives WM_NCLBUTTONDOWN 2 at
    // (110,120).
    if (message == WM_NCHITTEST) return input.hitTest;
    // The capture is taken while the press is being handled, before the following move is routed.
    if (message == WM_LBUTTONDOWN && input.captureOnPress) SetCapture(window.handle());
    if (message == WM_LBUTTONUP && input.captureOnPress) ReleaseCapture();
    // A non-client press would start the move loop: this table looks at the messages alone.
    if (message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK) return 0;
    return std::nullopt;
  };
  // Input is only routed to a window that is shown, so the test stops if showing fails.
  ASSERT_TRUE(window.showAndWait());
  // QTest moves the pointer to a press that is not where the last event left it: start there.
  QTest::mouseMove(window.presenter(), QPoint(10, 20));
  // Delivers the move and whatever showing queued, so that clearing the Journal leaves only what
  // act causes.
  Pump();
  Journal().clear();

  input.act(window.presenter());
  // The events only queue messages. Pump retrieves and dispatches them, and that is when the
  // Journal records them.
  Pump();
  // A prefix test with rfind(..., 0): the double-click, wheel and key cases list no hit tests, so
  // WM_NCHITTEST and WM_SETCURSOR are filtered out for them.
  std::vector<UINT> only = kInputMessages;
  if (input.expected.front().rfind("WM_NCHITTEST", 0) != 0) {
    only.erase(std::remove_if(only.begin(), only.end(), [](UINT m) { return m == WM_NCHITTEST || m == WM_SETCURSOR; }),
               only.end());
  }
  EXPECT_EQ(Messages(only, window.handle()), input.expected);
}

INSTANTIATE_TEST_SUITE_P(Input, InputTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// The second window at (400,100) is shown with SW_SHOWNA, so the first stays active and focused
// until the click.
TEST(Input, APressActivatesItsWindowAndMovesTheFocus) {
  RecordingWindow first;
  WindowOptions options;
  options.rect = RECT {400, 100, 500, 200};
  RecordingWindow second(options);
  ASSERT_TRUE(first.showAndWait());
  ASSERT_TRUE(second.showAndWait(SW_SHOWNA));
  EXPECT_EQ(GetActiveWindow(), first.handle());
  EXPECT_EQ(GetFocus(), first.handle());
  QTest::mouseMove(second.presenter(), QPoint(5, 5));
  Pump();
  Journal().clear();

  QTest::mouseClick(second.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  const std::vector<UINT> only {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN};
  // Messages from every window, in order: the first is deactivated (WA_INACTIVE, 0) and the second
  // activated by a click (WA_CLICKACTIVE, 2). WM_KILLFOCUS goes to the first, naming the second in
  // wParam, and WM_SETFOCUS goes to the second, naming the first. Only then comes the press.
  EXPECT_EQ(Messages(only), (std::vector<std::string> {"WM_ACTIVATE 0", "WM_ACTIVATE 2", "WM_KILLFOCUS " +
                                                          std::to_string(reinterpret_cast<WPARAM>(second.handle())),
                                                      "WM_SETFOCUS " + std::to_string(reinterpret_cast<WPARAM>(first.handle())),
                                                      "WM_LBUTTONDOWN 1 5,5"}));
  EXPECT_EQ(GetActiveWindow(), second.handle());
  EXPECT_EQ(GetFocus(), second.handle());
}

// Twenty moves queued with no retrieval in between must come out as one WM_MOUSEMOVE, carrying the
// last position (20,7) and no buttons.
TEST(Input, MovesThatPileUpComeAsOneMessage) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Pump();
  Journal().clear();
  for (int x = 1; x <= 20; ++x) QTest::mouseMove(window.presenter(), QPoint(x, 7));
  Pump();
  EXPECT_EQ(Messages({WM_MOUSEMOVE}, window.handle()), (std::vector<std::string> {"WM_MOUSEMOVE 0 20,7"}));
}

// The child lies at (50,40) in the parent, so parent point (60,50) is child point (10,10).
TEST(Input, ChildUnderThePointerGetsTheMouseAndDisabledChildrenPassItToTheParent) {
  RecordingWindow parent;
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {50, 40, 150, 100}));
  ASSERT_TRUE(parent.showAndWait());
  QTest::mouseMove(parent.presenter(), QPoint(60, 50));
  Pump();
  Journal().clear();

  QTest::mouseClick(parent.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
  Pump();
  // Filtered over all windows, the single press is the child's: the parent gets none.
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}), (std::vector<std::string> {"WM_LBUTTONDOWN 1 10,10"}));
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}, child.handle()).size(), 1u);

  // A disabled child is skipped, and the parent receives the press at its own coordinates.
  EnableWindow(child.handle(), FALSE);
  Journal().clear();
  QTest::mouseClick(parent.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
  Pump();
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}, parent.handle()), (std::vector<std::string> {"WM_LBUTTONDOWN 1 60,50"}));
  EXPECT_TRUE(Messages({WM_LBUTTONDOWN}, child.handle()).empty());
}

// The key is sent to the parent's presenter, yet it must reach the child that has the focus.
// Return is 13 both as the virtual key and as the character.
TEST(Input, KeysGoToTheFocusedChild) {
  RecordingWindow parent;
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {0, 0, 50, 50}));
  ASSERT_TRUE(parent.showAndWait());
  SetFocus(child.handle());
  Pump();
  Journal().clear();
  QTest::keyClick(parent.presenter(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(Messages({WM_KEYDOWN, WM_CHAR, WM_KEYUP}, child.handle()),
            (std::vector<std::string> {"WM_KEYDOWN 13", "WM_CHAR 13", "WM_KEYUP 13"}));
  EXPECT_TRUE(Messages({WM_KEYDOWN}, parent.handle()).empty());
}

// Sets up every kind of message at once: the timer is made due first, then come the invalidation,
// the click, the quit and the post. The retrieval order must be posted messages, the quit, input,
// paint, timers. The quit is posted before WM_USER, yet WM_USER comes out first.
TEST(Input, ComesAfterPostedMessagesAndTheQuitAndBeforePaintAndTimers) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  QTest::mouseMove(window.presenter(), QPoint(10, 20));
  Pump();
  SetTimer(window.handle(), 1, 10, nullptr);
  MSG message {};
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && GetTickCount64() < deadline) Sleep(1);
  InvalidateRect(window.handle(), nullptr, FALSE);
  QTest::mouseClick(window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  PostQuitMessage(3);
  PostMessageW(window.handle(), WM_USER, 0, 0);

  std::vector<UINT> order;
  // WM_PAINT is dispatched so the window is validated and the paint does not come back. At most
  // ten messages are taken.
  for (int i = 0; i < 10 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(message.message);
    if (message.message == WM_PAINT) DispatchMessageW(&message);
  }
  EXPECT_EQ(order, (std::vector<UINT> {WM_USER, WM_QUIT, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_TIMER}));
  KillTimer(window.handle(), 1);
}

// Qt's handlers only record the input. The window procedures, including the hit test, run when a
// message is retrieved.
TEST(Input, QtHandlersOnlyRecordAndRoutingWaitsForRetrieval) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  QTest::mouseMove(window.presenter(), QPoint(10, 20));
  Pump();
  Journal().clear();
  QTest::mouseClick(window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  EXPECT_TRUE(Journal().empty()) << "no window procedure ran inside Qt's handlers";
  MSG message {};
  // Looking at the queue without removing anything is enough to route the press: the hit test runs
  // once, here.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_LBUTTONDOWN);
  EXPECT_EQ(Messages({WM_NCHITTEST}).size(), 1u) << "routing asked the hit test once";
  // Removing the same press must not route it a second time. Its pt is the screen point (110,120).
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_LBUTTONDOWN);
  EXPECT_EQ(Messages({WM_NCHITTEST}).size(), 1u) << "and not again for the same message";
  EXPECT_EQ((std::vector<LONG> {message.pt.x, message.pt.y}), (std::vector<LONG> {110, 120}));
  Pump();
}

// A layered window that is transparent everywhere but one pixel, with a child over part of it.
// Presses on transparent pixels go to neither window.
TEST(Input, LayeredWindowsLetThePointerThroughWhereNothingShows) {
  WindowOptions options;
  options.exStyle = WS_EX_LAYERED;
  RecordingWindow layered(options);
  RecordingWindow child(user_testing::ChildOptions(layered.handle(), RECT {50, 50, 80, 80}));
  ASSERT_TRUE(layered.showAndWait());
  // 200 x 150 pixels, all zero, so every pixel is transparent. With a row stride of 200 pixels,
  // index 201 is (1,1).
  user_testing::PaintedDc source(200, 150, 0);
  source.pixels[200 + 1] = 0xFF102030;  // one opaque pixel at (1, 1); QTest takes (0, 0) for the centre
  const SIZE size {200, 150};
  const POINT origin {0, 0};
  const BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_ALPHA));
  QTest::mouseMove(layered.presenter(), QPoint(1, 1));
  Pump();
  Journal().clear();

  // (1,1) hits the opaque pixel, (20,20) a transparent one, and (60,60) the child at (50,50),
  // where it becomes child point (10,10).
  for (const QPoint& point : {QPoint(1, 1), QPoint(20, 20), QPoint(60, 60)}) {
    QTest::mousePress(layered.presenter(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(layered.presenter(), Qt::LeftButton, Qt::NoModifier, point);
  }
  Pump();
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}, layered.handle()), (std::vector<std::string> {"WM_LBUTTONDOWN 1 1,1"}))
      << "the opaque pixel takes it, the transparent one does not";
  EXPECT_EQ(Messages({WM_LBUTTONDOWN}, child.handle()), (std::vector<std::string> {"WM_LBUTTONDOWN 1 10,10"}))
      << "a child shows over the transparent part";
}
