/*
 * Tests that the cursor, icon and monitor calls behave as their Win32 counterparts do. The tests
 * drive them through RecordingWindow and QTest pointer events and read the results back from the
 * window's Qt presenter and from QScreen. System cursors load by numeric id as shared handles, and
 * CursorCalls records each SetCursor through a hook it installs and removes. Default WM_SETCURSOR
 * handling picks a cursor from the window's hit test, but a parent that answers the message takes
 * the choice from its child. Icons come from PNG bytes registered per module, and screen metrics,
 * work area and monitor info follow the primary QScreen until a test overrides them.
 */
#include <gtest/gtest.h>

#include <set>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "support/RecordingWindow.h"
#include "testing/TestName.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::Journal;
using user_testing::Pump;
using user_testing::RecordingWindow;
using user_testing::WindowOptions;

namespace {

// The standard ids the first test loads; it expects each one to give its own handle.
constexpr WORD kSystemCursors[] = {IDC_ARROW,  IDC_IBEAM,  IDC_WAIT, IDC_CROSS, IDC_UPARROW,     IDC_SIZENWSE, IDC_SIZENESW,
                                   IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP};

// A null module with LR_SHARED asks for a system cursor by numeric id; the tests compare these
// handles with ==, so repeated loads of one id must give the same handle.
HCURSOR Cursor(WORD id) {
  return static_cast<HCURSOR>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

// Encodes a solid red ARGB image as PNG bytes in memory, the form RegisterIconResource is handed.
QByteArray Png(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Counts SetCursor calls for the test's lifetime.
class CursorCalls {
 public:
  // Each SetCursor argument, null included, is appended in call order while this object lives; the
  // destructor clears the hook so later tests record nothing.
  CursorCalls() {
    winport::SetCursorHookForTesting([this](HCURSOR cursor) { calls.push_back(cursor); });
  }
  ~CursorCalls() { winport::SetCursorHookForTesting(nullptr); }
  std::vector<HCURSOR> calls;
};

}  // namespace

TEST(Cursors, SystemCursorsAreSharedHandlesByNumericId) {
  std::set<HCURSOR> distinct;
  for (WORD id : kSystemCursors) {
    const HCURSOR cursor = Cursor(id);
    ASSERT_NE(cursor, nullptr) << id;
    EXPECT_EQ(Cursor(id), cursor) << "the same shared handle every time";
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(id)), cursor);
    distinct.insert(cursor);
  }
  // Equal sizes mean no two ids share a handle.
  EXPECT_EQ(distinct.size(), std::size(kSystemCursors));

  // An id outside the system set gives null and ERROR_RESOURCE_NAME_NOT_FOUND rather than any
  // fallback cursor.
  EXPECT_EQ(Cursor(32000), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The same id asked of a non-null module is not found either, because only the system set holds
  // cursors.
  EXPECT_EQ(LoadImageW(reinterpret_cast<HINSTANCE>(0x400000), MAKEINTRESOURCEW(IDC_ARROW), IMAGE_CURSOR, 0, 0, 0),
            nullptr)
      << "no module has cursors";
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // Asking for a cursor id as IMAGE_ICON is refused with its own error, not
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(IDC_ARROW), IMAGE_ICON, 0, 0, LR_SHARED), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Cursors, SetCursorIsCountedReturnsThePreviousAndShowsOverTheWindows) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  // Counting starts only after the window is shown, so cursor changes made while showing it stay
  // out of the list.
  CursorCalls counted;
  SetCursor(Cursor(IDC_ARROW));
  EXPECT_EQ(SetCursor(Cursor(IDC_HAND)), Cursor(IDC_ARROW));
  EXPECT_EQ(GetCursor(), Cursor(IDC_HAND));
  // The current cursor is mirrored onto the presenter: IDC_HAND shows as Qt::PointingHandCursor.
  EXPECT_EQ(window.presenter()->cursor().shape(), Qt::PointingHandCursor);
  SetCursor(nullptr);
  EXPECT_EQ(window.presenter()->cursor().shape(), Qt::BlankCursor) << "null hides it";
  EXPECT_EQ(counted.calls, (std::vector<HCURSOR> {Cursor(IDC_ARROW), Cursor(IDC_HAND), nullptr}));
  // Restores the arrow so later tests do not start with a hidden cursor.
  SetCursor(Cursor(IDC_ARROW));
}

struct SetCursorCase {
  LRESULT hit;
  // Zero means default WM_SETCURSOR handling leaves whatever cursor was set, which the test has
  // made IDC_WAIT.
  WORD expected;  // 0: the cursor stays
};

class DefaultCursor : public testing::TestWithParam<SetCursorCase> {};

TEST_P(DefaultCursor, FollowsTheHitTest) {
  RecordingWindow window;
  // A class cursor applies to every window of the class, so it is set before showing and cleared
  // at the end, keeping it from leaking into later tests.
  SetClassLongPtrW(window.handle(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(Cursor(IDC_IBEAM)));
  ASSERT_TRUE(window.showAndWait());
  // Every WM_NCHITTEST gets the case's hit code, and nullopt leaves every other message to normal
  // handling.
  window.answer = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCHITTEST) return GetParam().hit;
    return std::nullopt;
  };
  // QTest sends no move to where the pointer already is.
  QTest::mouseMove(window.presenter(), QPoint(29, 30));
  Pump();
  // The wait cursor is set between the two moves, so after the second move GetCursor reports only
  // what the WM_SETCURSOR that move triggers chose. For HTLEFT that is IDC_SIZEWE; for HTERROR it
  // stays IDC_WAIT.
  SetCursor(Cursor(IDC_WAIT));
  QTest::mouseMove(window.presenter(), QPoint(30, 30));
  Pump();
  EXPECT_EQ(GetCursor(), Cursor(GetParam().expected != 0 ? GetParam().expected : IDC_WAIT));
  SetClassLongPtrW(window.handle(), GCLP_HCURSOR, 0);
}

namespace {

// A case's name: the part of the window its hit test answers.
std::string HitName(const testing::TestParamInfo<SetCursorCase>& info) {
  switch (info.param.hit) {
    case HTCLIENT: return "Client";
    case HTCAPTION: return "Caption";
    case HTLEFT: return "Left";
    case HTRIGHT: return "Right";
    case HTTOP: return "Top";
    case HTBOTTOM: return "Bottom";
    case HTTOPLEFT: return "TopLeft";
    case HTBOTTOMRIGHT: return "BottomRight";
    case HTTOPRIGHT: return "TopRight";
    case HTBOTTOMLEFT: return "BottomLeft";
    case HTERROR: return "Error";
  }
  // Codes not listed are named by their number, which keeps every case name unique.
  return "Hit" + ks_testing::NumberName(info.param.hit);
}

}  // namespace

// Side edges map to the horizontal or vertical double arrow and corners to the diagonals: top-left
// and bottom-right to IDC_SIZENWSE, top-right and bottom-left to IDC_SIZENESW. The caption gives
// the arrow, the client area the class cursor, and HTERROR leaves the cursor alone.
INSTANTIATE_TEST_SUITE_P(Cursors, DefaultCursor,
                         testing::Values(SetCursorCase {HTCLIENT, IDC_IBEAM}, SetCursorCase {HTCAPTION, IDC_ARROW},
                                         SetCursorCase {HTLEFT, IDC_SIZEWE}, SetCursorCase {HTRIGHT, IDC_SIZEWE},
                                         SetCursorCase {HTTOP, IDC_SIZENS}, SetCursorCase {HTBOTTOM, IDC_SIZENS},
                                         SetCursorCase {HTTOPLEFT, IDC_SIZENWSE},
                                         SetCursorCase {HTBOTTOMRIGHT, IDC_SIZENWSE},
                                         SetCursorCase {HTTOPRIGHT, IDC_SIZENESW},
                                         SetCursorCase {HTBOTTOMLEFT, IDC_SIZENESW}, SetCursorCase {HTERROR, 0}),
                         HitName);

// The child covers the parent's client rectangle from (0, 0) to (50, 50), so moves at (10, 10) and
// (11, 10) lie over the child, and WM_SETCURSOR reaches the parent through the child.
TEST(Cursors, AParentThatSetsTheCursorStopsItsChildsDefault) {
  RecordingWindow parent;
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {0, 0, 50, 50}));
  SetClassLongPtrW(child.handle(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(Cursor(IDC_IBEAM)));
  ASSERT_TRUE(parent.showAndWait());
  bool parentDecides = true;
  parent.answer = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_SETCURSOR && parentDecides) return TRUE;
    return std::nullopt;
  };
  QTest::mouseMove(parent.presenter(), QPoint(9, 10));
  Pump();
  SetCursor(Cursor(IDC_WAIT));
  QTest::mouseMove(parent.presenter(), QPoint(10, 10));
  Pump();
  // The parent answered TRUE, so the child's class cursor was never applied and the wait cursor
  // stays.
  EXPECT_EQ(GetCursor(), Cursor(IDC_WAIT));
  parentDecides = false;
  QTest::mouseMove(parent.presenter(), QPoint(11, 10));
  Pump();
  // The third move is needed because only a real move triggers WM_SETCURSOR again.
  EXPECT_EQ(GetCursor(), Cursor(IDC_IBEAM)) << "the parent's default leaves the child's area to the child";
  SetClassLongPtrW(child.handle(), GCLP_HCURSOR, 0);
}

TEST(Icons, RegisteredPngsLoadAsSharedIconsAndShowAsTheWindowIcon) {
  const auto module = reinterpret_cast<HINSTANCE>(0x400000);
  const QByteArray png = Png(QSize(16, 16));
  // Registration is keyed by module and id. The same pair loads the same shared handle twice,
  // while another module or an unregistered id gives null. Bytes that are not a PNG are refused
  // and leave nothing to load.
  ASSERT_TRUE(winport::RegisterIconResource(module, 101, png.constData(), static_cast<std::size_t>(png.size())));
  const HICON icon = LoadIconW(module, MAKEINTRESOURCEW(101));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(101)), icon);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(101)), nullptr) << "another module";
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(102)), nullptr);
  EXPECT_FALSE(winport::RegisterIconResource(module, 103, "not a png", 9));
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(103)), nullptr);

  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  // WM_SETICON answers the previous icon of that slot: 0 the first time, the same icon the second.
  // ICON_SMALL stays 0 because only the big slot was set.
  EXPECT_EQ(SendMessageW(window.handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(window.handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)),
            reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(window.handle(), WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(window.handle(), WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_FALSE(window.presenter()->icon().isNull());
}

TEST(Monitors, WorkAreaAndMonitorsComeFromTheScreens) {
  QScreen* primary = QGuiApplication::primaryScreen();
  const QRect available = primary->availableGeometry();
  RECT workArea {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
  // A RECT's right and bottom are exclusive, but QRect's bottom-right point is inclusive, hence
  // the minus one. For example, a work-area right of 1920 becomes QRect right 1919.
  EXPECT_EQ(QRect(QPoint(workArea.left, workArea.top), QPoint(workArea.right - 1, workArea.bottom - 1)), available);
  // This action code is refused with ERROR_INVALID_PARAMETER instead of leaving workArea untouched
  // and succeeding.
  EXPECT_FALSE(SystemParametersInfoW(0x0031, 0, &workArea, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  RecordingWindow window;
  const HMONITOR monitor = MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONULL);
  ASSERT_NE(monitor, nullptr);
  MONITORINFOEXW info {};
  info.cbSize = sizeof info;
  // cbSize is the full MONITORINFOEXW, so szDevice is filled and must match the screen's Qt name.
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  EXPECT_EQ(info.rcWork.right - info.rcWork.left, available.width());
  EXPECT_EQ(info.rcMonitor.bottom - info.rcMonitor.top, primary->geometry().height());
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(QString::fromUtf16(info.szDevice), primary->name());

  // Moves the window far beyond the screen. DEFAULTTONULL then finds no monitor, while PRIMARY and
  // NEAREST both fall back to the same monitor as before.
  SetWindowPos(window.handle(), nullptr, 100000, 100000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONULL), nullptr) << "on no screen";
  EXPECT_EQ(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTOPRIMARY), monitor);
  EXPECT_EQ(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONEAREST), monitor);
  // An unknown window gives null even with MONITOR_DEFAULTTONEAREST, and sets the last error.
  EXPECT_EQ(MonitorFromWindow(reinterpret_cast<HWND>(0x4444), MONITOR_DEFAULTTONEAREST), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  MONITORINFO small {};
  // One byte short of MONITORINFO is refused; the size must be at least the plain structure.
  small.cbSize = sizeof small - 1;
  EXPECT_FALSE(GetMonitorInfoW(monitor, &small));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  small.cbSize = sizeof small;
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(77), &small));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MONITOR_HANDLE);
}

TEST(Monitors, TheScreenSizeIsThePrimaryScreensAndATestMaySetItWithTheWorkArea) {
  const QRect geometry = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), geometry.width());
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), geometry.height());
  EXPECT_EQ(GetSystemMetrics(2), 0) << "only the two screen sizes";

  const RECT screen {0, 0, 1024, 768};
  const RECT workArea {0, 30, 1024, 740};
  // The override replaces screen size and work area together until a call with two nulls, after
  // which both come from QScreen again.
  winport::SetPrimaryScreenForTesting(&screen, &workArea);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  RECT read {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &read, 0));
  EXPECT_EQ(user_testing::Edges(read), user_testing::Edges(workArea));
  winport::SetPrimaryScreenForTesting(nullptr, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), geometry.width()) << "the screen's own again";
}
