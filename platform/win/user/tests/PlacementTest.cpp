/*
 * Checks how the port's window placement calls behave: showing, hiding, maximising, minimising,
 * moving, clamping, parent-relative coordinates, z-order and window flags taken from styles. Each
 * test builds RecordingWindow instances and clears the shared Journal just before the step under
 * test. It then compares three things: the filtered Messages that step recorded, the edges read
 * back with WindowEdges, and the state of the window's presenter, the Qt window that shows it.
 * Most expectations rely on a RecordingWindow starting hidden at (100, 100) with a 200 by 150
 * client area, as the restore and move cases show.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include <QTest>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "support/RecordingWindow.h"
#include "user/Screens.h"
#include "user/User.h"
#include "user/WindowPresenter.h"
#include "user/WindowTree.h"

using user_testing::Edges;
using user_testing::Journal;
using user_testing::Messages;
using user_testing::Pump;
using user_testing::PumpUntil;
using user_testing::RecordingWindow;
using user_testing::WindowEdges;
using user_testing::WindowOptions;

namespace {

// These are the messages a show command may cause. Messages keeps only these from the journal, so
// unrelated traffic such as painting cannot break the expected sequences.
const std::vector<UINT> kShowMessages {WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};

// Holds one show command and the filtered message log it must produce on a hidden window; name
// becomes the test instance's suffix.
struct ShowCase {
  const char* name;
  int command;
  std::vector<std::string> expected;
};

class ShowCommands : public testing::TestWithParam<ShowCase> {};

}  // namespace

// ShowWindow returns the previous visibility. FALSE on the first call confirms the window started
// hidden, and TRUE after SW_SHOWNA confirms each command left it visible, the minimising ones
// included; only SW_SHOW and SW_SHOWNORMAL are expected to activate and focus it.
TEST_P(ShowCommands, SendTheirMessagesAndActivateOnlyWhenTheyShould) {
  RecordingWindow window;
  Journal().clear();
  EXPECT_FALSE(ShowWindow(window.handle(), GetParam().command)) << "it was hidden";
  EXPECT_EQ(Messages(kShowMessages), GetParam().expected);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
  EXPECT_TRUE(ShowWindow(window.handle(), SW_SHOWNA)) << "it was visible";
}

// The naming lambda turns each case's name into the gtest instance suffix, so names must stay
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Placement, ShowCommands,
    testing::Values(ShowCase {"Show", SW_SHOW, {"WM_SHOWWINDOW 1", "WM_ACTIVATE 1", "WM_SETFOCUS 0"}},
                    ShowCase {"ShowNormal", SW_SHOWNORMAL, {"WM_SHOWWINDOW 1", "WM_ACTIVATE 1", "WM_SETFOCUS 0"}},
                    ShowCase {"ShowNoActivate", SW_SHOWNOACTIVATE, {"WM_SHOWWINDOW 1"}},
                    ShowCase {"ShowNa", SW_SHOWNA, {"WM_SHOWWINDOW 1"}},
                    ShowCase {"Minimize", SW_MINIMIZE, {"WM_SHOWWINDOW 1", "WM_SIZE 1 0,0"}},
                    ShowCase {"ShowMinNoActive", SW_SHOWMINNOACTIVE, {"WM_SHOWWINDOW 1", "WM_SIZE 1 0,0"}}),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST(Placement, HidingSendsShowWindowAndHidesWhatShowedIt) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Journal().clear();
  // This returns TRUE because the window was visible, and only one WM_SHOWWINDOW with 0 is
  // expected.
  EXPECT_TRUE(ShowWindow(window.handle(), SW_HIDE));
  EXPECT_EQ(Messages({WM_SHOWWINDOW}), (std::vector<std::string> {"WM_SHOWWINDOW 0"}));
  EXPECT_FALSE(window.presenter()->isVisible());
  EXPECT_FALSE(IsWindowVisible(window.handle()));
  EXPECT_FALSE(ShowWindow(window.handle(), SW_HIDE)) << "already hidden";
  // An unknown show command makes the call fail and sets ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(ShowWindow(window.handle(), 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Placement, MaximiseTakesThePositionAndSizeTheWindowAsksForAndRestoreGivesTheOldRectangle) {
  RecordingWindow window;
  // Moves the maximised position two pixels up and left and grows the maximum size by four each
  // way, so the result shows that both WM_GETMINMAXINFO answers were used.
  window.answer = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETMINMAXINFO) return std::nullopt;
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    limits->ptMaxPosition = POINT {-2, -2};
    limits->ptMaxSize = POINT {limits->ptMaxSize.x + 4, limits->ptMaxSize.y + 4};
    return 0;
  };
  ASSERT_TRUE(window.showAndWait());
  RECT workArea {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
  Journal().clear();

  ShowWindow(window.handle(), SW_SHOWMAXIMIZED);
  // The default maximum size is expected to be the work area. For example, a 1920 by 1040 work
  // area gives 1924 by 1044 at (-2, -2), so the right edge is 1922 and the bottom edge 1042.
  const LONG width = workArea.right - workArea.left + 4;
  const LONG height = workArea.bottom - workArea.top + 4;
  EXPECT_EQ(WindowEdges(window.handle()), (std::vector<LONG> {-2, -2, width - 2, height - 2}));
  EXPECT_TRUE(IsZoomed(window.handle()));
  // WM_SIZE carries SIZE_MAXIMIZED (2) and the client size, which here equals the whole window
  // size.
  EXPECT_EQ(Messages({WM_GETMINMAXINFO, WM_SIZE, WM_MOVE}),
            (std::vector<std::string> {"WM_GETMINMAXINFO 0", "WM_SIZE 2 " + std::to_string(width) + "," +
                                                                 std::to_string(height),
                                       "WM_MOVE 0 -2,-2"}));
  EXPECT_EQ(window.presenter()->geometry(), QRect(-2, -2, width, height));

  Journal().clear();
  // Restore brings back the rectangle held before maximising, 100,100 to 300,250, and reports it
  // as a plain 200 by 150 WM_SIZE followed by WM_MOVE.
  ShowWindow(window.handle(), SW_RESTORE);
  EXPECT_FALSE(IsZoomed(window.handle()));
  EXPECT_EQ(WindowEdges(window.handle()), (std::vector<LONG> {100, 100, 300, 250}));
  EXPECT_EQ(Messages({WM_SIZE, WM_MOVE}), (std::vector<std::string> {"WM_SIZE 0 200,150", "WM_MOVE 0 100,100"}));
}

TEST(Placement, MinimisedWindowHasNoClientAreaAndIconifiesWhatShowsIt) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  ShowWindow(window.handle(), SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(window.handle()));
  // The rectangle is filled with ones, so the expected zeros prove GetClientRect wrote an empty
  // rectangle for the iconic window.
  RECT client {1, 1, 1, 1};
  GetClientRect(window.handle(), &client);
  EXPECT_EQ(Edges(client), (std::vector<LONG> {0, 0, 0, 0}));
  EXPECT_TRUE(window.presenter()->windowState() & Qt::WindowMinimized);

  // A window manager restoring it reaches the window once its thread looks at its queue.
  Journal().clear();
  window.presenter()->setWindowState(Qt::WindowNoState);
  // The restore requested through the presenter takes effect only once this thread pumps its
  // queue, so the test waits with PumpUntil instead of checking at once.
  ASSERT_TRUE(PumpUntil([&window] { return !IsIconic(window.handle()); }));
  EXPECT_EQ(Messages({WM_SIZE}), (std::vector<std::string> {"WM_SIZE 0 200,150"}));
  GetClientRect(window.handle(), &client);
  EXPECT_EQ(Edges(client), (std::vector<LONG> {0, 0, 200, 150}));
}

// Holds the arguments of one SetWindowPos call, the screen edges expected afterwards (left, top,
// right, bottom) and the WM_SIZE/WM_MOVE log it should produce.
struct MoveCase {
  const char* name;
  int x, y, width, height;
  UINT flags;
  std::vector<LONG> rect;
  std::vector<std::string> expected;
};

class SetWindowPosCases : public testing::TestWithParam<MoveCase> {};

TEST_P(SetWindowPosCases, SendSizeAndMoveForWhatChanged) {
  const MoveCase& move = GetParam();
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Journal().clear();
  EXPECT_TRUE(SetWindowPos(window.handle(), nullptr, move.x, move.y, move.width, move.height, move.flags));
  EXPECT_EQ(WindowEdges(window.handle()), move.rect);
  EXPECT_EQ(Messages({WM_SIZE, WM_MOVE}), move.expected);
  const std::vector<LONG>& r = move.rect;
  // The presenter is expected to be at least one pixel on each side. The empty result of
  // NegativeSizeIsEmpty therefore maps to a 1 by 1 geometry at (100, 100).
  EXPECT_EQ(window.presenter()->geometry(), QRect(r[0], r[1], std::max<LONG>(r[2] - r[0], 1), std::max<LONG>(r[3] - r[1], 1)));
}

// Each case starts at 100,100 with a size of 200 by 150. MoveOnly keeps the size, so (5, -7) ends
// at 205, 143, and SizeOnly keeps the origin. NothingChanges repeats the current rectangle and
// must send no message, and a negative width or height becomes zero.
INSTANTIATE_TEST_SUITE_P(
    Placement, SetWindowPosCases,
    testing::Values(
        MoveCase {"MoveOnly", 5, -7, 0, 0, SWP_NOSIZE, {5, -7, 205, 143}, {"WM_MOVE 0 5,-7"}},
        MoveCase {"SizeOnly", 0, 0, 50, 60, SWP_NOMOVE, {100, 100, 150, 160}, {"WM_SIZE 0 50,60"}},
        MoveCase {"Both", 1, 2, 3, 4, 0, {1, 2, 4, 6}, {"WM_SIZE 0 3,4", "WM_MOVE 0 1,2"}},
        MoveCase {"NothingChanges", 100, 100, 200, 150, 0, {100, 100, 300, 250}, {}},
        MoveCase {"NegativeSizeIsEmpty", 100, 100, -5, -5, 0, {100, 100, 100, 100}, {"WM_SIZE 0 0,0"}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Whatever a program asks for, a window stays within its limits: a top-level one as large as the
// virtual screen at most, a child 16384 a side and 2^25 pixels in all, positions within +-32767.
TEST(Placement, WindowsAreClampedToTheirLimitsWhateverTheyAskFor) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const RECT screen = winport::VirtualScreenRect();
  const LONG screenWidth = screen.right - screen.left;
  const LONG screenHeight = screen.bottom - screen.top;
  ASSERT_GT(screenWidth, 0);
  RecordingWindow parent;
  WindowOptions childOptions;
  childOptions.style = WS_CHILD;
  childOptions.rect = RECT {0, 0, 10, 10};
  childOptions.parent = parent.handle();
  RecordingWindow child(childOptions);
  struct Case {
    const char* name;
    bool child;
    int x, y, width, height;
    UINT flags;
    std::vector<LONG> rect;  // in screen coordinates
  };
  // Child positions are relative to the parent at (100, 100), hence the added 100. A 16384-wide
  // child leaves 2^25 / 16384 = 2048 rows, while 100000 by 100 only loses width, and 5000 by 5000
  // (25 million pixels) fits whole.
  const Case cases[] = {
      {"top-level, everything largest", false, kMax, kMax, kMax, kMax, 0,
       {32767, 32767, 32767 + screenWidth, 32767 + screenHeight}},
      {"top-level, everything smallest", false, kMin, kMin, kMin, kMin, 0, {-32768, -32768, -32768, -32768}},
      {"top-level, far but small", false, kMax, -5, 0, 0, SWP_NOSIZE, {32767, -5, 32767 + 200, -5 + 150}},
      {"top-level, screen-sized", false, 0, 0, screenWidth, screenHeight, 0, {0, 0, screenWidth, screenHeight}},
      {"child, largest", true, kMax, kMin, kMax, kMax, 0, {100 + 32767, 100 - 32768, 100 + 32767 + 16384, 100 - 32768 + 2048}},
      {"child, wide and low", true, 0, 0, 100000, 100, 0, {100, 100, 100 + 16384, 100 + 100}},
      {"child, square within the area", true, 0, 0, 5000, 5000, 0, {100, 100, 5100, 5100}},
  };
  for (const Case& c : cases) {
    // Both windows are put back before each case, so SWP_NOSIZE cases keep the known 200 by 150
    // and no case depends on the one before it.
    SetWindowPos(parent.handle(), nullptr, 100, 100, 200, 150, SWP_NOZORDER);
    SetWindowPos(child.handle(), nullptr, 0, 0, 10, 10, SWP_NOZORDER);
    const HWND window = c.child ? child.handle() : parent.handle();
    EXPECT_TRUE(SetWindowPos(window, nullptr, c.x, c.y, c.width, c.height, c.flags | SWP_NOZORDER)) << c.name;
    EXPECT_EQ(WindowEdges(window), c.rect) << c.name;
    // MoveWindow takes no flags, so it is checked only for cases that pass none, and it must give
    // the same clamped rectangle.
    if (c.flags == 0) {
      EXPECT_TRUE(MoveWindow(window, c.x, c.y, c.width, c.height, FALSE)) << c.name;
      EXPECT_EQ(WindowEdges(window), c.rect) << c.name << " (MoveWindow)";
    }
  }

  // Created so, and maximised on a window's word.
  const HWND created = CreateWindowExW(0, u"RecordingGuiWindow", nullptr, WS_POPUP, kMin + 1, kMax, kMax, 7, nullptr,
                                       nullptr, nullptr, nullptr);  // kMin is CW_USEDEFAULT
  ASSERT_NE(created, nullptr);
  // kMin + 1 avoids the default-position marker and clamps to -32768, and a y of kMax clamps to
  // 32767. The width is held to the virtual screen's width, while the height of 7 is kept.
  EXPECT_EQ(WindowEdges(created), (std::vector<LONG> {-32768, 32767, -32768 + screenWidth, 32767 + 7}));
  DestroyWindow(created);
  // Asks for the most extreme maximised placement. Its x clamps to -32768, and the size is
  // expected to end at 16384 by 2048, which is 2^25 pixels in all.
  parent.answer = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETMINMAXINFO) return std::nullopt;
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    limits->ptMaxPosition = POINT {kMin, 0};
    limits->ptMaxSize = POINT {kMax, kMax};
    return 0;
  };
  Journal().clear();
  ShowWindow(parent.handle(), SW_SHOWMAXIMIZED);
  EXPECT_EQ(WindowEdges(parent.handle()), (std::vector<LONG> {-32768, 0, -32768 + 16384, 2048}));
  EXPECT_EQ(Messages({WM_SIZE}, parent.handle()), (std::vector<std::string> {"WM_SIZE 2 16384,2048"}));

  // The windows still work.
  ShowWindow(parent.handle(), SW_RESTORE);
  // Drawing into the parent and finding the child still alive confirm that the clamped states left
  // both windows usable.
  user_testing::FillWindow(parent.handle(), 0xFF102030);
  EXPECT_TRUE(IsWindow(child.handle()));
}

TEST(Placement, ChildCoordinatesFollowTheirParents) {
  RecordingWindow parent;  // at (100, 100)
  WindowOptions options;
  options.style = WS_CHILD;
  options.rect = RECT {5, 7, 25, 37};
  options.parent = parent.handle();
  RecordingWindow child(options);
  // The child's rectangle 5,7 to 25,37 is relative to the parent's client origin at (100, 100),
  // which gives these screen edges and a 20 by 30 client area.
  EXPECT_EQ(WindowEdges(child.handle()), (std::vector<LONG> {105, 107, 125, 137}));
  RECT client {};
  ASSERT_TRUE(GetClientRect(child.handle(), &client));
  EXPECT_EQ(Edges(client), (std::vector<LONG> {0, 0, 20, 30}));
  POINT point {-10, 3};
  // (-10, 3) in the child is (95, 110) on screen, and that becomes (-5, 10) in the parent because
  // the parent's client origin lies at (100, 100).
  ASSERT_TRUE(ClientToScreen(child.handle(), &point));
  EXPECT_EQ((std::vector<LONG> {point.x, point.y}), (std::vector<LONG> {95, 110}));
  ASSERT_TRUE(ScreenToClient(parent.handle(), &point));
  EXPECT_EQ((std::vector<LONG> {point.x, point.y}), (std::vector<LONG> {-5, 10}));

  // Moving only the parent to the screen origin moves the child with it, back to its own relative
  // coordinates.
  SetWindowPos(parent.handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(WindowEdges(child.handle()), (std::vector<LONG> {5, 7, 25, 37}));

  const HWND stale = reinterpret_cast<HWND>(0x4444);
  // All four calls run while the list is being built, before the loop starts, so GetLastError
  // inside the loop reads what the last call, ScreenToClient, left.
  for (const bool ok : {GetWindowRect(stale, &client) != FALSE, GetClientRect(stale, &client) != FALSE,
                        ClientToScreen(stale, &point) != FALSE, ScreenToClient(stale, &point) != FALSE}) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

TEST(Placement, OnlyTheOwningThreadChangesAWindow) {
  RecordingWindow window;
  // moved and shown start at TRUE, so FALSE afterwards shows the calls ran and failed. The error
  // is read after ShowWindow, so it is that call's error.
  BOOL moved = TRUE;
  BOOL shown = TRUE;
  DWORD error = 0;
  RECT rect {};
  BOOL read = FALSE;
  std::thread([&] {
    moved = SetWindowPos(window.handle(), nullptr, 0, 0, 1, 1, 0);
    shown = ShowWindow(window.handle(), SW_SHOW);
    error = GetLastError();
    read = GetWindowRect(window.handle(), &rect);
  }).join();
  EXPECT_FALSE(moved);
  EXPECT_FALSE(shown);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(read) << "reading works from any thread";
  // The rectangle read on the other thread is still the default, which shows that SetWindowPos
  // there changed nothing.
  EXPECT_EQ(Edges(rect), (std::vector<LONG> {100, 100, 300, 250}));
}

TEST(Placement, CreatedVisibleWindowShowsAndATopLevelTextIsItsTitle) {
  WindowOptions options;
  // WS_VISIBLE at creation shows and activates the window without any ShowWindow call.
  options.style = WS_POPUP | WS_VISIBLE;
  RecordingWindow window(options);
  ASSERT_NE(window.presenter(), nullptr);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
  EXPECT_EQ(GetActiveWindow(), window.handle());
  // A top-level window's text becomes its presenter's title, and UTF-16 text must arrive as the
  // same characters.
  EXPECT_EQ(window.presenter()->title(), QString("recording"));
  SetWindowTextW(window.handle(), u"卸载");
  EXPECT_EQ(window.presenter()->title(), QString::fromUtf8("卸载"));
}

TEST(Placement, DefaultPositionOfPopupsIsTheOrigin) {
  // This window is constructed so that RecordingGuiWindow, the class named in the raw
  // CreateWindowExW call below, is registered while that window exists.
  RecordingWindow registersTheClass;
  const HWND window = CreateWindowExW(0, u"RecordingGuiWindow", nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // For a WS_POPUP, every CW_USEDEFAULT resolves to zero, which gives an empty window at the
  // origin.
  EXPECT_EQ(WindowEdges(window), (std::vector<LONG> {0, 0, 0, 0}));
  DestroyWindow(window);
}

TEST(Placement, MoveWindowMovesAndSizesAndRepaintsOnlyWhenAsked) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  RECT update {};
  GetUpdateRect(window.handle(), &update, FALSE);
  Journal().clear();
  EXPECT_TRUE(MoveWindow(window.handle(), 10, 20, 30, 40, FALSE));
  EXPECT_EQ(WindowEdges(window.handle()), (std::vector<LONG> {10, 20, 40, 60}));
  EXPECT_EQ(Messages({WM_SIZE, WM_MOVE}), (std::vector<std::string> {"WM_SIZE 0 30,40", "WM_MOVE 0 10,20"}));
  EXPECT_FALSE(GetUpdateRect(window.handle(), &update, FALSE)) << "no repaint asked";
  // With repaint TRUE, the whole new client area of 50 by 40 becomes the update region.
  EXPECT_TRUE(MoveWindow(window.handle(), 10, 20, 50, 40, TRUE));
  EXPECT_TRUE(GetUpdateRect(window.handle(), &update, FALSE));
  EXPECT_EQ(Edges(update), (std::vector<LONG> {0, 0, 50, 40}));
  // A handle that names no window makes MoveWindow fail.
  EXPECT_FALSE(MoveWindow(reinterpret_cast<HWND>(0x4444), 0, 0, 1, 1, TRUE));
}

TEST(Placement, BringWindowToTopRaisesATopLevelWindowAboveTheOthers) {
  RecordingWindow lower;
  RecordingWindow upper;  // made later, so on top where they overlap
  ASSERT_TRUE(lower.showAndWait());
  ASSERT_TRUE(upper.showAndWait());
  // (150, 150) lies inside both windows, which share the default rectangle 100,100 to 300,250, so
  // the hit test names whichever of them is on top.
  const POINT inBoth {150, 150};
  EXPECT_EQ(winport::WindowAtPoint(inBoth), upper.handle());
  EXPECT_TRUE(BringWindowToTop(lower.handle()));
  EXPECT_EQ(winport::WindowAtPoint(inBoth), lower.handle());
  EXPECT_EQ(WindowEdges(lower.handle()), (std::vector<LONG> {100, 100, 300, 250})) << "it does not move";
}

TEST(Placement, TopMostWindowsStayAboveTheOthersUntilTakenOutOfTheirGroup) {
  WindowOptions topOptions;
  topOptions.exStyle = WS_EX_TOPMOST;
  RecordingWindow top(topOptions);
  ASSERT_TRUE(top.showAndWait(SW_SHOWNA));
  RecordingWindow normal;
  ASSERT_TRUE(normal.showAndWait());
  // Clicks inside the normal window's area and reports which window got the input. That is the
  // window of the last journal entry once a WM_LBUTTONUP has been logged, or null if nothing was
  // recorded.
  auto clicked = [&] {
    Journal().clear();
    QTest::mouseClick(normal.presenter(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    PumpUntil([] { return !Messages({WM_LBUTTONUP}).empty(); });
    return Journal().empty() ? nullptr : Journal().back().window;
  };
  EXPECT_EQ(clicked(), top.handle()) << "shown later and active, the normal window still lies below";

  // Dropping WS_EX_TOPMOST alone does not bring the normal window forward; it must also be raised
  // with HWND_TOP before a click reaches it.
  SetWindowPos(top.handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindowLongPtrW(top.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  SetWindowPos(normal.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(clicked(), normal.handle());

  // Making the window topmost again, without activating it, puts it back on top and sets the
  // presenter's stays-on-top hint.
  SetWindowPos(top.handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_NE(GetWindowLongPtrW(top.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(top.presenter()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(clicked(), top.handle());
}

TEST(Placement, ToolWindowsAreUtilityWindowsOnTheScreen) {
  WindowOptions options;
  options.exStyle = WS_EX_TOOLWINDOW;
  RecordingWindow tool(options);
  ASSERT_TRUE(tool.showAndWait());
  // WS_EX_TOOLWINDOW maps to Qt::Tool, while a plain window stays Qt::Window. The mask compares
  // only the window-type bits, so other hints cannot affect the result.
  EXPECT_EQ(tool.presenter()->flags() & Qt::WindowType_Mask, Qt::Tool);
  RecordingWindow plain;
  ASSERT_TRUE(plain.showAndWait());
  EXPECT_EQ(plain.presenter()->flags() & Qt::WindowType_Mask, Qt::Window);
}
