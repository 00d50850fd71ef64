/*
 * Tests painting through the Win32 calls: where WM_PAINT falls among other messages and when it
 * stops, how update regions gather and clear, and erasing in BeginPaint. It also checks that an
 * invalidation from another thread wakes the owner, how DC drawing shows up (read back through
 * Grab), children composited over and clipped to their parent, and layered windows set through
 * UpdateLayeredWindow. Pixel checks read either the shown image or the DC's surface.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "gdi/DeviceSurface.h"
#include "kernel/Time.h"
#include "support/RecordingWindow.h"
#include "user/User.h"
#include "user/WindowPresenter.h"

using user_testing::FillWindow;
using user_testing::Grab;
using user_testing::Journal;
using user_testing::Messages;
using user_testing::PaintedDc;
using user_testing::Pump;
using user_testing::PumpUntil;
using user_testing::RecordingWindow;
using user_testing::WindowOptions;

namespace {

// Written as 0xAARRGGBB, the form QImage::pixel returns, and compared directly with Grab's pixels.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// Dispatches each WM_PAINT so the window is validated, otherwise the same paint would fill the
// list up to its cap of 100.
std::vector<UINT> PeekAll() {
  std::vector<UINT> messages;
  MSG message {};
  for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    messages.push_back(message.message);
    if (message.message == WM_PAINT) DispatchMessageW(&message);  // validates
  }
  return messages;
}

}  // namespace

TEST(Painting, PaintComesAfterPostedMessagesAndBeforeTimersOnlyWhileVisible) {
  RecordingWindow window;
  Pump();
  InvalidateRect(window.handle(), nullptr, FALSE);
  // The invalidation of a hidden window stays pending and yields no WM_PAINT until the window is
  // shown.
  EXPECT_TRUE(PeekAll().empty()) << "a hidden window keeps its update region";
  ASSERT_TRUE(window.showAndWait());
  Pump();

  SetTimer(window.handle(), 1, 10, nullptr);
  // Waits, without taking anything, until the timer is due.
  MSG due {};
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!PeekMessageW(&due, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && GetTickCount64() < deadline) Sleep(1);
  ASSERT_EQ(due.message, WM_TIMER);
  InvalidateRect(window.handle(), nullptr, FALSE);
  PostMessageW(window.handle(), WM_USER, 0, 0);
  // With the timer already due: the post first, then the paint, then the timer.
  EXPECT_EQ(PeekAll(), (std::vector<UINT> {WM_USER, WM_PAINT, WM_TIMER}));
  KillTimer(window.handle(), 1);
}

TEST(Painting, PaintingUntilValidatedKeepsComing) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Pump();
  InvalidateRect(window.handle(), nullptr, FALSE);
  MSG message {};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_PAINT);
  // Taking WM_PAINT from the queue leaves the region invalid, so the same paint comes again.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "taking WM_PAINT does not validate";
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessageW(&message);  // DefWindowProcW validates
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(Painting, UpdateRegionGathersClipsAndEndsWithBeginPaint) {
  RecordingWindow window;  // 200 x 150
  RECT rect {};
  EXPECT_FALSE(GetUpdateRect(window.handle(), &rect, FALSE));
  const RECT first {10, 10, 20, 20};
  const RECT second {150, 100, 400, 400};
  InvalidateRect(window.handle(), &first, FALSE);
  InvalidateRect(window.handle(), &second, TRUE);
  EXPECT_TRUE(GetUpdateRect(window.handle(), &rect, FALSE));
  // The union of (10,10,20,20) and (150,100,400,400) is (10,10,400,400). Cut to the 200 x 150
  // client area, it is (10,10,200,150).
  EXPECT_EQ((std::vector<LONG> {rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG> {10, 10, 200, 150}))
      << "the union, cut to the client area";

  Journal().clear();
  // The second invalidation asked for an erase, so GetUpdateRect with TRUE sends WM_ERASEBKGND
  // once.
  EXPECT_TRUE(GetUpdateRect(window.handle(), &rect, TRUE));
  EXPECT_EQ(Messages({WM_ERASEBKGND}).size(), 1u) << "the pending erase is done now";
  PAINTSTRUCT paint {};
  ASSERT_NE(BeginPaint(window.handle(), &paint), nullptr);
  EXPECT_EQ(Messages({WM_ERASEBKGND}).size(), 1u) << "and not again";
  EXPECT_TRUE(paint.fErase) << "the class has no background: DefWindowProcW answered 0";
  // rcPaint is the update rectangle from before, (10,10) to (200,150).
  EXPECT_EQ((std::vector<LONG> {paint.rcPaint.left, paint.rcPaint.right}), (std::vector<LONG> {10, 200}));
  EXPECT_FALSE(GetUpdateRect(window.handle(), &rect, FALSE)) << "BeginPaint validates";
  EXPECT_TRUE(EndPaint(window.handle(), &paint));

  // A bogus handle fails with ERROR_INVALID_WINDOW_HANDLE, and so does GetDC with no window, since
  // there is no screen DC.
  EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x4444), nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetDC(nullptr), nullptr) << "no screen DC";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The owner waits in GetMessageW with nothing queued, and the invalidation 30 ms later from the
// other thread must wake it with WM_PAINT.
TEST(Painting, AnInvalidationFromAnotherThreadWakesTheWaitingOwner) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Pump();
  std::thread other([&window] {
    Sleep(30);
    InvalidateRect(window.handle(), nullptr, FALSE);
  });
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessageW(&message);
  other.join();
}

TEST(Painting, DefaultEraseFillsTheUpdateRectangleWithTheWindowColour) {
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  // A system colour index plus one given as the brush. The erase fills with the window colour,
  // which the pixels below expect to be opaque white.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = u"PaintingBackgroundWindow";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  const HWND window = CreateWindowExW(0, u"PaintingBackgroundWindow", nullptr, WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                      nullptr, nullptr);
  const RECT part {5, 5, 10, 10};
  InvalidateRect(window, &part, TRUE);
  PAINTSTRUCT paint {};
  const HDC dc = BeginPaint(window, &paint);
  // BeginPaint erased through DefWindowProcW with the class brush, so fErase is false.
  EXPECT_FALSE(paint.fErase);
  const winport::PixelSurface surface = winport::SurfaceOfDc(dc);
  const auto pixel = [&surface](int x, int y) {
    // Rows are stride bytes apart, so a pixel is read from the row's start, then indexed by x as
    // 32-bit.
    return reinterpret_cast<const std::uint32_t*>(surface.bits + y * surface.stride)[x];
  };
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(9, 9), 0xFFFFFFFFu);
  // The right and bottom edges are exclusive: (10,10) is outside (5,5,10,10) and keeps its zero.
  EXPECT_EQ(pixel(10, 10), 0u) << "only the update rectangle";
  EndPaint(window, &paint);
  DestroyWindow(window);
  UnregisterClassW(u"PaintingBackgroundWindow", nullptr);
}

TEST(Painting, WhatADcDrawsShowsOnceReleased) {
  RecordingWindow window;
  ASSERT_TRUE(window.showAndWait());
  Pump();
  FillWindow(window.handle(), kGreen);
  const QImage shown = Grab(window.handle());
  ASSERT_EQ(shown.size(), QSize(200, 150));
  EXPECT_EQ(shown.pixel(0, 0), kGreen);
  EXPECT_EQ(shown.pixel(199, 149), kGreen);

  RecordingWindow other;
  const HDC dc = GetDC(window.handle());
  // Releasing a DC through a window it does not belong to fails with 0. The later release through
  // its own window returns 1.
  EXPECT_EQ(ReleaseDC(other.handle(), dc), 0) << "not that window's DC";
  EXPECT_EQ(ReleaseDC(window.handle(), dc), 1);
}

TEST(Painting, ChildrenShowOverTheirParentClippedToIt) {
  RecordingWindow parent;  // 200 x 150
  // The child's (180,20)-(230,60) runs past the parent's 200-pixel width, so only columns 180 to
  // 199 show.
  RecordingWindow child(user_testing::ChildOptions(parent.handle(), RECT {180, 20, 230, 60}));
  ASSERT_TRUE(parent.showAndWait());
  Pump();
  FillWindow(parent.handle(), kRed);
  FillWindow(child.handle(), kBlue);

  QImage shown = Grab(parent.handle());
  EXPECT_EQ(shown.pixel(180, 20), kBlue);
  EXPECT_EQ(shown.pixel(199, 59), kBlue);
  // The edges just outside the child, column 179 and row 60 (bottom exclusive), show the parent.
  EXPECT_EQ(shown.pixel(179, 20), kRed);
  EXPECT_EQ(shown.pixel(180, 60), kRed);

  // Moves the child to (0,0), keeping its size. The grab after it shows the parent again in the
  // old place.
  SetWindowPos(child.handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  shown = Grab(parent.handle());
  EXPECT_EQ(shown.pixel(0, 0), kBlue) << "moved";
  EXPECT_EQ(shown.pixel(180, 20), kRed) << "its old place shows the parent again";

  ShowWindow(child.handle(), SW_HIDE);
  EXPECT_EQ(Grab(parent.handle()).pixel(0, 0), kRed) << "hidden";
  ShowWindow(child.handle(), SW_SHOWNA);
  EXPECT_EQ(Grab(parent.handle()).pixel(0, 0), kBlue) << "shown again";
  DestroyWindow(child.handle());
  EXPECT_EQ(Grab(parent.handle()).pixel(0, 0), kRed) << "destroyed";
}

TEST(Painting, LayeredWindowShowsItsPixelsScaledByTheConstantAlpha) {
  WindowOptions options;
  options.exStyle = WS_EX_LAYERED;
  RecordingWindow window(options);
  ASSERT_TRUE(window.showAndWait());
  Pump();
  PaintedDc source(300, 200, 0xFF204080);
  // Pixel 0 is premultiplied: its colour is already scaled by its alpha, 0x80.
  source.pixels[0] = 0x80400000;  // half-transparent red, premultiplied
  const POINT origin {0, 0};
  const SIZE size {200, 150};
  BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(window.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(Grab(window.handle()).pixel(1, 1), 0xFF204080u) << "the alpha of what shows is the X tests' part";

  blend.SourceConstantAlpha = 128;
  Journal().clear();
  const POINT moved {120, 130};
  const SIZE smaller {100, 50};
  // Now with constant alpha 128: the window moves to (120,130) at 100 x 50 and gets WM_SIZE before
  // WM_MOVE.
  ASSERT_TRUE(UpdateLayeredWindow(window.handle(), nullptr, &moved, &smaller, source.dc, &origin, 0, &blend, ULW_ALPHA));
  RECT rect {};
  GetWindowRect(window.handle(), &rect);
  EXPECT_EQ((std::vector<LONG> {rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG> {120, 130, 220, 180}));
  EXPECT_EQ(Messages({WM_SIZE, WM_MOVE}), (std::vector<std::string> {"WM_SIZE 0 100,50", "WM_MOVE 0 120,130"}));
  const HDC dc = GetDC(window.handle());
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(winport::SurfaceOfDc(dc).bits);
  // Alpha 128 scales each channel by 128/255, about half: 0xFF204080 becomes 0x80102040 and
  // 0x80400000 becomes 0x40200000.
  EXPECT_EQ(pixels[1], 0x80102040u) << "every channel halved";
  EXPECT_EQ(pixels[0], 0x40200000u);
  ReleaseDC(window.handle(), dc);
}

TEST(Painting, UpdateLayeredWindowCopiesItsSourceEvenWhenTheResizeItMakesReplacesIt) {
  WindowOptions options;
  options.exStyle = WS_EX_LAYERED;
  RecordingWindow window(options);
  PaintedDc source(300, 200, 0xFF204080);
  PaintedDc other(300, 200, 0xFF00FF00);
  // As an engine does, the window paints anew at its new size: the source DC gets another bitmap
  // and the old one goes.
  window.answer = [&source, &other](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Runs once, on the first WM_SIZE: after the swap, other.bitmap is null.
    if (message != WM_SIZE || other.bitmap == nullptr) return std::nullopt;
    // Frees other's bitmap from its own DC first, since a bitmap can be selected into only one DC
    // at a time.
    SelectObject(other.dc, other.previous);
    SelectObject(source.dc, other.bitmap);
    DeleteObject(source.bitmap);
    source.bitmap = std::exchange(other.bitmap, nullptr);
    return 0;
  };
  const POINT origin {0, 0};
  const SIZE size {250, 180};
  BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Resizing to 250 x 180 sends WM_SIZE while the call is running, and that swaps the source
  // bitmap for the green one.
  ASSERT_TRUE(UpdateLayeredWindow(window.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(other.bitmap, nullptr) << "the resize replaced the source";
  const HDC dc = GetDC(window.handle());
  const winport::PixelSurface shown = winport::SurfaceOfDc(dc);
  EXPECT_EQ(shown.width, 250);
  // Pixel 249 of the first row still has the blue colour the source held at the call, not the
  // green that replaced it.
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(shown.bits)[249], 0xFF204080u) << "what the source held when called";
  ReleaseDC(window.handle(), dc);
}

// Each refusal returns FALSE with its own last error: a window that is not layered, a size larger
// than the 10 x 10 source, ULW_COLORKEY, and a bogus handle.
TEST(Painting, UpdateLayeredWindowRefusesWhatItCannotDo) {
  RecordingWindow plain;
  PaintedDc source(10, 10, kRed);
  const SIZE size {10, 10};
  const SIZE tooLarge {11, 10};
  const POINT origin {0, 0};
  BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(UpdateLayeredWindow(plain.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "not layered";

  WindowOptions options;
  options.exStyle = WS_EX_LAYERED;
  RecordingWindow layered(options);
  EXPECT_FALSE(
      UpdateLayeredWindow(layered.handle(), nullptr, nullptr, &tooLarge, source.dc, &origin, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "the source is smaller";
  EXPECT_FALSE(
      UpdateLayeredWindow(layered.handle(), nullptr, nullptr, &size, source.dc, &origin, 0, &blend, ULW_COLORKEY));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(UpdateLayeredWindow(reinterpret_cast<HWND>(0x4444), nullptr, nullptr, &size, source.dc, &origin, 0,
                                   &blend, ULW_ALPHA));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}
