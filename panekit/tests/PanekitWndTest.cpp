// The plain window's close timer, the mask window, and the window template.

#include <gtest/gtest.h>

#include <memory>

#include "PanekitMaskWnd.h"
#include "PanekitWindowExT.h"
#include "PanekitWnd.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

using panekit_testing::SkinManager;
using ks_testing::WaitUntil;

namespace {

// Creates a visible popup from the skin's "wtl_window" layout on the shared manager and returns
// its handle, null when creation fails.
HWND CreatePlain(VPDUIWindow& window) {
  window.initWindow(SkinManager(), nullptr, nullptr);
  return window.createWindow(u"wtl_window", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
}

}  // namespace

// setShowTick returns 1 for zero, negative and long periods alike; each call replaces the one
// before, so only the 20 ms period applies and closes the window.
TEST(PanekitWnd, TheShowTickClosesTheWindowOnce) {
  PanekitWnd window;
  const HWND made = CreatePlain(window);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(window.setShowTick(0), 1);
  EXPECT_EQ(window.setShowTick(-5), 1);
  EXPECT_EQ(window.setShowTick(60000), 1);
  EXPECT_EQ(window.setShowTick(20), 1) << "the second period replaces the first";
  // The tick destroys the native window, and the object then reports itself invalid.
  EXPECT_TRUE(WaitUntil([made] { return !IsWindow(made); }));
  EXPECT_FALSE(window.isValid());
}

// After destroyWindow the same object is created again, and its new 20 ms tick closes the new
// window.
TEST(PanekitWnd, AWindowDestroyedBeforeItsTickMayBeMadeAndTimedAgain) {
  PanekitWnd window;
  const HWND first = CreatePlain(window);
  window.setShowTick(60000);
  window.destroyWindow();
  EXPECT_FALSE(IsWindow(first));
  const HWND second = CreatePlain(window);
  ASSERT_NE(second, nullptr);
  window.setShowTick(20);
  EXPECT_TRUE(WaitUntil([second] { return !IsWindow(second); }));
}

TEST(PanekitWnd, OtherTimersAreTheWindowsOwn) {
  PanekitWnd window;
  const HWND made = CreatePlain(window);
  window.setShowTick(60000);
  // SendMessageW runs the handler before it returns, so IsWindow can be checked right after; a
  // timer id other than the close timer's leaves the window open.
  SendMessageW(made, WM_TIMER, 7, 0);
  EXPECT_TRUE(IsWindow(made));
  SendMessageW(made, WM_TIMER, 20120427, 0);
  EXPECT_FALSE(IsWindow(made)) << "the close timer's message closes it";
}

TEST(PanekitMaskWnd, TheMaskLiesOverItsParentAndFollowsIt) {
  PanekitWnd parent;
  const HWND covered = CreatePlain(parent);
  PanekitMaskWnd mask;
  EXPECT_EQ(mask.UpdateWnd(), 0) << "no mask yet";
  mask.initWindow(SkinManager(), nullptr, nullptr);
  // createWindow returns 1 and places the mask over the given parent.
  ASSERT_EQ(mask.createWindow(covered, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW), 1);
  const HWND veil = mask.getHWND();
  // The extended style is exactly WS_EX_LAYERED: the WS_EX_TOOLWINDOW passed in does not appear.
  EXPECT_EQ(GetWindowLongPtrW(veil, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_LAYERED)) << "layered alone";
  RECT over {};
  RECT under {};
  GetWindowRect(veil, &over);
  GetWindowRect(covered, &under);
  EXPECT_EQ(std::vector<LONG>({over.left, over.top, over.right, over.bottom}),
            std::vector<LONG>({under.left, under.top, under.right, under.bottom}));
  // The veil is drawn later, so the pixel is polled until it shows.
  EXPECT_TRUE(WaitUntil([veil] { return vpuifrm_testing::PixelAt(veil, 5, 5) == 0x80000000u; })) << "a half dark veil";

  // After the parent moves to 10,20 at 300 by 200, UpdateWnd returns 1 and the mask's rect becomes
  // 10,20 to 310,220.
  SetWindowPos(covered, nullptr, 10, 20, 300, 200, SWP_NOZORDER);
  EXPECT_EQ(mask.UpdateWnd(), 1);
  GetWindowRect(veil, &over);
  EXPECT_EQ(std::vector<LONG>({over.left, over.top, over.right, over.bottom}), std::vector<LONG>({10, 20, 310, 220}));

  // A mask whose parent went with it.
  parent.destroyWindow();
  // Once the parent is gone, UpdateWnd returns 0.
  EXPECT_EQ(mask.UpdateWnd(), 0);
}

TEST(PanekitMaskWnd, AParentThatIsNoWindowGivesNoMask) {
  PanekitMaskWnd mask;
  mask.initWindow(SkinManager(), nullptr, nullptr);
  // A handle that is no window makes createWindow return 0 and leaves nothing for UpdateWnd to
  // follow.
  EXPECT_EQ(mask.createWindow(reinterpret_cast<HWND>(0x4321), WS_POPUP, 0), 0);
  EXPECT_EQ(mask.UpdateWnd(), 0);
}

namespace {

// The template's smallest use: the derived class passes itself as the first argument.
class TemplateWindow : public PanekitWindowExT<TemplateWindow, VPDUIWindow> {};

}  // namespace

TEST(PanekitWindowExT, TheHandleFieldFollowsTheSkinnedWindow) {
  auto window = std::make_unique<TemplateWindow>();
  EXPECT_EQ(window->m_hWnd, nullptr);
  ASSERT_TRUE(window->initWindow(SkinManager()));
  const HWND made = window->createWindow(u"wtl_window", nullptr, _VP_RECT(), WS_POPUP);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(window->m_hWnd, made) << "set by the created event";
  EXPECT_TRUE(window->IsWindow());
  VPEventContainerArgs click {vp::dui::kEventKindView, 0, u"", vp::dui::kEventClick, -1, 0, 0, u""};
  // Events and draws the template does not handle answer -1, and a WM_USER message is not
  // processed.
  EXPECT_EQ(window->onEvent(vp::dui::VPDUIView(), &click, nullptr), -1) << "other events are not handled";
  EXPECT_EQ(window->onDraw(vp::dui::VPDUIView(), &click), -1);
  LRESULT result = 0;
  EXPECT_FALSE(window->ProcessWindowMessage(made, WM_USER, 0, 0, result, 0));
  window->destroyWindow();
  EXPECT_EQ(window->m_hWnd, nullptr) << "cleared by the destroyed event";
  // Created again so the object is destroyed while it still has a live window.
  ASSERT_NE(window->createWindow(u"wtl_window", nullptr, _VP_RECT(), WS_POPUP), nullptr);
  window.reset();
  EXPECT_FALSE(IsWindow(made));
}
