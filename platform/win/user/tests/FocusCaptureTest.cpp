/*
 * Tests focus, activation, capture, key state, key translation and input-method contexts. Each
 * test works through RecordingWindow and reads the message journal, filtered by Messages, whose
 * entries print each message's wParam or lParam. Focus and activation move together: focusing a
 * window first activates its top-level window, then moves the keyboard focus. Key state changes
 * only as queued input is retrieved, and the test hook lets translation cases set Shift and Caps
 * Lock directly. Tests that change key state or class data reset them because that state is shared
 * across tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTest>
#include <QWindow>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "support/RecordingWindow.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::Handle;
using user_testing::Journal;
using user_testing::Messages;
using user_testing::Pump;
using user_testing::RecordingWindow;
using user_testing::WindowOptions;

namespace {

// The journal filter used by the focus tests.
const std::vector<UINT> kFocusMessages {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};

}  // namespace

TEST(Focus, MovesWithKillAndSetFocusAndActivatesTheTopLevelWindowFirst) {
  RecordingWindow first;
  RecordingWindow second;
  RecordingWindow child(user_testing::ChildOptions(second.handle(), RECT {0, 0, 20, 20}));
  ASSERT_TRUE(first.showAndWait());
  // SW_SHOWNA shows `second` without activating it, so `first` stays active with the focus.
  ASSERT_TRUE(second.showAndWait(SW_SHOWNA));
  ASSERT_EQ(GetFocus(), first.handle());
  Journal().clear();

  EXPECT_EQ(SetFocus(child.handle()), first.handle());
  EXPECT_EQ(GetFocus(), child.handle());
  EXPECT_EQ(GetActiveWindow(), second.handle());
  // Activation comes first: `first` is deactivated and `second` activated, which gives `second`
  // the focus before it passes on to the child. Each WM_KILLFOCUS names the window gaining focus
  // and each WM_SETFOCUS the window losing it.
  EXPECT_EQ(Messages(kFocusMessages),
            (std::vector<std::string> {"WM_ACTIVATE 0", "WM_ACTIVATE 1", "WM_KILLFOCUS " + Handle(second.handle()),
                                       "WM_SETFOCUS " + Handle(first.handle()), "WM_KILLFOCUS " + Handle(child.handle()),
                                       "WM_SETFOCUS " + Handle(second.handle())}));

  Journal().clear();
  // Clearing the focus answers the previous holder and sends only the WM_KILLFOCUS, naming no
  // successor.
  EXPECT_EQ(SetFocus(nullptr), child.handle());
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Messages(kFocusMessages), (std::vector<std::string> {"WM_KILLFOCUS 0"}));
  EXPECT_EQ(SetFocus(nullptr), nullptr) << "no message for no change";
  // Still one message, so the second null call sent nothing.
  EXPECT_EQ(Messages(kFocusMessages).size(), 1u);
}

TEST(Focus, OtherThreadsWindowsAndStaleHandlesAreRefused) {
  RecordingWindow window;
  std::atomic<HWND> foreign {nullptr};
  // The window is made on another thread, whose message loop keeps it alive until that thread
  // receives WM_QUIT.
  std::thread owner([&foreign] {
    const HWND made = CreateWindowExW(0, u"RecordingGuiWindow", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      nullptr, nullptr);
    foreign = made;
    MSG message {};
    // Keeps the thread's queue alive until the main thread has tried its window.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(made);
  });
  ASSERT_TRUE(user_testing::PumpUntil([&foreign] { return foreign.load() != nullptr; }));
  // Another thread's window is refused for focus and capture with ERROR_ACCESS_DENIED, which is
  // distinct from the unknown-handle error below.
  EXPECT_EQ(SetFocus(foreign), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetCapture(foreign), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x4444)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // WM_QUIT makes GetMessageW return 0, ending the loop so the thread destroys its window and can
  // be joined.
  PostMessageW(foreign, WM_QUIT, 0, 0);
  owner.join();
}

TEST(Focus, DisablingTheWindowThatHoldsTheFocusTakesItAway) {
  RecordingWindow parent;
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {0, 0, 20, 20}));
  ASSERT_TRUE(parent.showAndWait());
  SetFocus(child.handle());
  // Disabling the parent also takes the focus from its child.
  EnableWindow(parent.handle(), FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Focus, DestroyedWindowsStopBeingFocusActiveAndCapture) {
  auto window = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(window->showAndWait());
  SetCapture(window->handle());
  // Showing the window activated it and gave it the focus, so all three states point at it before
  // destruction.
  ASSERT_EQ(GetFocus(), window->handle());
  window.reset();
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Capture, ChangesAreToldToTheWindowThatLosesIt) {
  RecordingWindow first;
  RecordingWindow second;
  Journal().clear();
  // SetCapture answers the previous capture window: first none, then `first`.
  EXPECT_EQ(SetCapture(first.handle()), nullptr);
  EXPECT_EQ(SetCapture(second.handle()), first.handle());
  EXPECT_EQ(GetCapture(), second.handle());
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(ReleaseCapture()) << "releasing nothing is fine";
  EXPECT_EQ(Messages({WM_CAPTURECHANGED}, first.handle()),
            (std::vector<std::string> {"WM_CAPTURECHANGED 0"}));
  EXPECT_EQ(Messages({WM_CAPTURECHANGED}, second.handle()), (std::vector<std::string> {"WM_CAPTURECHANGED 0"}));
  // Only two entries, so ReleaseCapture with nothing captured sent no message.
  ASSERT_EQ(Journal().size(), 2u);
  EXPECT_EQ(reinterpret_cast<HWND>(Journal()[0].lParam), second.handle()) << "lParam names the new capture window";
}

TEST(KeyState, FollowsTheKeysAndButtonsOfRetrievedInput) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Pump();
  QTest::keyPress(window.presenter(), Qt::Key_Shift);
  // The high bit means down. The key state changes only when the message is retrieved by Pump, not
  // when QTest queues it.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "not before the message is retrieved";
  Pump();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  QTest::keyRelease(window.presenter(), Qt::Key_Shift);
  QTest::mousePress(window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetKeyState(VK_LBUTTON) & 0x8000, 0);
  QTest::mouseRelease(window.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);

  // The low bit is the toggle; a full press and release of Caps Lock flips it.
  const SHORT capsLock = GetKeyState(VK_CAPITAL) & 1;
  QTest::keyClick(window.presenter(), Qt::Key_CapsLock);
  Pump();
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, capsLock) << "a press toggles";
  // Key codes outside 0 to 255 read as 0.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(0x100), 0);
}

TEST(KeyState, TestHookSetsTheState) {
  winport::SetKeyStateForTesting(VK_CONTROL, static_cast<SHORT>(0x8000));
  EXPECT_EQ(GetKeyState(VK_CONTROL), static_cast<SHORT>(0x8000));
  winport::SetKeyStateForTesting(VK_CONTROL, 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

struct TranslateCase {
  const char* name;
  UINT message;
  WPARAM virtualKey;
  SHORT shift;
  SHORT capsLock;
  std::vector<std::string> expected;
};

class Translate : public testing::TestWithParam<TranslateCase> {};

// TranslateMessage answers TRUE for any key message, even one that yields no character, and FALSE
// otherwise. Characters are posted, so Pump must run before the journal is read. For example, 'A'
// gives 97 plain and 65 with Shift or Caps Lock.
TEST_P(Translate, KeyDownsMadeWithoutInputTypeTheirKeysCharacter) {
  const TranslateCase& key = GetParam();
  RecordingWindow window;
  winport::SetKeyStateForTesting(VK_SHIFT, key.shift);
  winport::SetKeyStateForTesting(VK_CAPITAL, key.capsLock);
  const MSG message {window.handle(), key.message, key.virtualKey, 0x001E0001, 0, {}};
  EXPECT_EQ(TranslateMessage(&message), key.message == WM_CHAR ? FALSE : TRUE);
  Journal().clear();
  Pump();
  EXPECT_EQ(Messages({WM_CHAR, WM_SYSCHAR}), key.expected);
  // Key state is shared across tests, so both hooks are reset.
  winport::SetKeyStateForTesting(VK_SHIFT, 0);
  winport::SetKeyStateForTesting(VK_CAPITAL, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Focus, Translate,
    testing::Values(TranslateCase {"Letter", WM_KEYDOWN, 'A', 0, 0, {"WM_CHAR 97"}},
                    TranslateCase {"ShiftedLetter", WM_KEYDOWN, 'A', static_cast<SHORT>(0x8000), 0, {"WM_CHAR 65"}},
                    TranslateCase {"CapsLockLetter", WM_KEYDOWN, 'A', 0, 1, {"WM_CHAR 65"}},
                    TranslateCase {"Digit", WM_KEYDOWN, '7', 0, 0, {"WM_CHAR 55"}},
                    TranslateCase {"SystemKey", WM_SYSKEYDOWN, 'F', 0, 0, {"WM_SYSCHAR 102"}},
                    TranslateCase {"KeyUpTypesNothing", WM_KEYUP, 'A', 0, 0, {}},
                    TranslateCase {"ArrowTypesNothing", WM_KEYDOWN, VK_LEFT, 0, 0, {}},
                    TranslateCase {"NotAKeyMessage", WM_CHAR, 'A', 0, 0, {}}),
    [](const testing::TestParamInfo<TranslateCase>& info) { return std::string(info.param.name); });

TEST(Activation, AWindowOfQtsOwnTakingTheKeyboardDeactivatesTheActiveWindow) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  ASSERT_EQ(GetActiveWindow(), window.handle());
  Journal().clear();
  QWindow widgetWindow;
  widgetWindow.setGeometry(400, 400, 50, 50);
  widgetWindow.show();
  widgetWindow.requestActivate();
  // Once a Qt window outside the port takes activation, ours is deactivated and loses focus.
  ASSERT_TRUE(user_testing::PumpUntil([] { return GetActiveWindow() == nullptr; }));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Messages({WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATEAPP}),
            (std::vector<std::string> {"WM_ACTIVATE 0", "WM_KILLFOCUS 0"}))
      << "the application keeps the keyboard: no WM_ACTIVATEAPP";

  Journal().clear();
  // SetFocus answers null because nothing had focus, and it reactivates our window with one
  // WM_ACTIVATE.
  EXPECT_EQ(SetFocus(window.handle()), nullptr) << "ours again";
  EXPECT_EQ(GetActiveWindow(), window.handle());
  EXPECT_EQ(Messages({WM_ACTIVATE}), (std::vector<std::string> {"WM_ACTIVATE 1"}));
}

TEST(InputMethods, ComposeForAWindowUntilItsContextIsTakenAway) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  SetFocus(window.handle());
  auto enabled = [&] {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(window.presenter(), &query);
    return query.value(Qt::ImEnabled).toBool();
  };
  EXPECT_TRUE(enabled()) << "the default context";

  Journal().clear();
  QInputMethodEvent commit;
  // Each UTF-16 unit of the commit string becomes its own WM_CHAR, in order.
  commit.setCommitString(QString::fromUtf16(u"中a"));
  QCoreApplication::sendEvent(window.presenter(), &commit);
  // The characters are posted, so this waits until both have been dispatched.
  ASSERT_TRUE(user_testing::PumpUntil([] { return Messages({WM_CHAR}).size() == 2; }));
  EXPECT_EQ(Messages({WM_CHAR}), (std::vector<std::string> {"WM_CHAR 20013", "WM_CHAR 97"}))
      << "one WM_CHAR per UTF-16 unit, in order";

  // ImmAssociateContext answers the previous context, so detaching returns the default one and a
  // second detach returns null. Reattaching answers null and turns input-method composition back
  // on.
  const HIMC previous = ImmAssociateContext(window.handle(), nullptr);
  EXPECT_NE(previous, nullptr);
  EXPECT_FALSE(enabled()) << "detached: plain keys only";
  EXPECT_EQ(ImmAssociateContext(window.handle(), nullptr), nullptr) << "it had none";
  EXPECT_EQ(ImmAssociateContext(window.handle(), previous), nullptr);
  EXPECT_TRUE(enabled());
  EXPECT_EQ(ImmAssociateContext(reinterpret_cast<HWND>(0x4444), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Activation, SetActiveWindowActivatesTheTopLevelWindowAndAnswersThePreviousOne) {
  RecordingWindow first;
  RecordingWindow second;
  RecordingWindow child(user_testing::ChildOptions(second.handle(), RECT {0, 0, 20, 20}));
  ASSERT_TRUE(first.showAndWait());
  ASSERT_TRUE(second.showAndWait(SW_SHOWNA));
  ASSERT_EQ(GetActiveWindow(), first.handle());
  Journal().clear();

  // Activating a child activates its top-level window and answers the previously active one.
  EXPECT_EQ(SetActiveWindow(child.handle()), first.handle());
  EXPECT_EQ(GetActiveWindow(), second.handle()) << "a child activates its top-level window";
  EXPECT_EQ(Messages({WM_ACTIVATE}), (std::vector<std::string> {"WM_ACTIVATE 0", "WM_ACTIVATE 1"}));
  Journal().clear();
  // The already-active window is answered as the previous one, and no WM_ACTIVATE is sent.
  EXPECT_EQ(SetActiveWindow(second.handle()), second.handle());
  EXPECT_TRUE(Messages({WM_ACTIVATE}).empty()) << "nothing for the active window";

  // Null and unknown handles fail with ERROR_INVALID_WINDOW_HANDLE and leave the active window
  // unchanged.
  EXPECT_EQ(SetActiveWindow(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x4444)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetActiveWindow(), second.handle());
}
