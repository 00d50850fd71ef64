// The application window on panekit's own skin.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanekitAppWnd.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "user/User.h"

using panekit_testing::RegionOf;
using panekit_testing::SkinManager;

namespace {

// The order here is the order of titleBarShows' result, so the expected vectors below read as
// icon, title, close, feedback, minimize, maximize, refresh. Read that way, the tests show bit 1
// driving the icon, 2 the title, 4 the close button, 16 minimize and 32 maximize.
const char16_t* const kTitleBarViews[] = {u"wtlIcon",         u"wtlTitle",        u"wtlBtnClose", u"wtlBtnFeedback",
                                          u"hallBtnMinimize", u"hallBtnMaximize", u"wtlBtnRefresh"};

class PanekitAppWndTest : public testing::Test {
 protected:
  // Initialises with the shared test skin manager and no sink or message map, then creates at an
  // empty rectangle so the skin's own size is used. Returns null when createWindow fails, so
  // callers can ASSERT_NE and stop early.
  HWND create(PanekitAppWnd& window, DWORD style = WS_VISIBLE, HWND parent = nullptr) {
    window.initWindow(SkinManager(), nullptr, nullptr);
    return window.createWindow(parent, _VP_RECT(), style, 0) ? window.getHWND() : nullptr;
  }

  std::vector<bool> titleBarShows(PanekitAppWnd& window) {
    std::vector<bool> shows;
    for (const char16_t* tag : kTitleBarViews) shows.push_back(window.findViewByTag(tag).isVisible());
    return shows;
  }
};

}  // namespace

// A fresh object already has the style word 2 | 4. Once created, the skin shows exactly title and
// close.
TEST_F(PanekitAppWndTest, ANewWindowHasTitleAndCloseInItsStyleWord) {
  PanekitAppWnd window;
  EXPECT_TRUE(window.checkWtlStyle(2));
  EXPECT_TRUE(window.checkWtlStyle(4));
  EXPECT_FALSE(window.checkWtlStyle(16));
  EXPECT_FALSE(window.checkWtlStyle(1));
  ASSERT_NE(create(window), nullptr);
  EXPECT_EQ(titleBarShows(window), (std::vector<bool> {false, true, true, false, false, false, false}))
      << "the skin shows what the word says";
}

TEST_F(PanekitAppWndTest, AStyleChangeThatLeavesTheWordAsItWasTouchesNoView) {
  PanekitAppWnd window;
  ASSERT_NE(create(window), nullptr);
  window.findViewByTag(u"wtlIcon").setVisible(true);
  window.findViewByTag(u"wtlTitle").setVisible(false);
  // Both bits are already in the word, so the word does not change and the views keep the states
  // set by hand just above.
  window.modifyWtlStyle(0, 6);
  EXPECT_TRUE(window.findViewByTag(u"wtlIcon").isVisible());
  EXPECT_FALSE(window.findViewByTag(u"wtlTitle").isVisible());
}

TEST_F(PanekitAppWndTest, AStyleChangeAppliesEveryBitWithItsWindowStyles) {
  PanekitAppWnd window;
  const HWND made = create(window);
  ASSERT_NE(made, nullptr);
  // The window styles are set by hand first, so the checks below prove that modifyWtlStyle clears
  // them rather than that they were never set.
  SetWindowLongPtrW(made, GWL_STYLE, GetWindowLongPtrW(made, GWL_STYLE) | WS_MAXIMIZEBOX | WS_SYSMENU);
  SetWindowLongPtrW(made, GWL_EXSTYLE, GetWindowLongPtrW(made, GWL_EXSTYLE) | WS_EX_APPWINDOW);
  // Removes bit 4 and adds bit 16. The close button hides and minimize shows, WS_MINIMIZEBOX is
  // set, and WS_MAXIMIZEBOX, WS_SYSMENU and WS_EX_APPWINDOW are all cleared.
  window.modifyWtlStyle(4, 16);
  EXPECT_TRUE(window.checkWtlStyle(16));
  EXPECT_FALSE(window.checkWtlStyle(4 | 1 | 8 | 32 | 64 | 128));
  EXPECT_EQ(titleBarShows(window), (std::vector<bool> {false, true, false, false, true, false, false}));
  const LONG_PTR style = GetWindowLongPtrW(made, GWL_STYLE);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_SYSMENU, 0);
  EXPECT_EQ(GetWindowLongPtrW(made, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  // Adding 1, 32 and 128 shows the icon and maximize and brings WS_SYSMENU and WS_EX_APPWINDOW
  // back. The unknown bit 0x100 is still stored in the word.
  window.modifyWtlStyle(0, 1 | 32 | 128 | 0x100);
  EXPECT_EQ(titleBarShows(window), (std::vector<bool> {true, true, false, false, true, true, false}));
  EXPECT_NE(GetWindowLongPtrW(made, GWL_STYLE) & WS_SYSMENU, 0);
  EXPECT_NE(GetWindowLongPtrW(made, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_TRUE(window.checkWtlStyle(0x100)) << "kept in the word, though it switches nothing";
}

TEST_F(PanekitAppWndTest, StylesChangeTheWordBeforeTheWindowExists) {
  PanekitAppWnd window;
  // With no window yet, only the word changes: 2 and 4 leave and 1 comes in.
  window.modifyWtlStyle(6, 1);
  EXPECT_TRUE(window.checkWtlStyle(1));
  EXPECT_FALSE(window.checkWtlStyle(6));
}

TEST_F(PanekitAppWndTest, WindowsArePopUpsUnlessAChildIsAskedFor) {
  PanekitAppWnd popup;
  // Style 0 still yields WS_POPUP | WS_CLIPSIBLINGS. The 600 x 400 size comes from the skin,
  // because the rectangle passed is empty.
  const HWND made = create(popup, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(made, GWL_STYLE) & (WS_POPUP | WS_CLIPSIBLINGS), WS_POPUP | WS_CLIPSIBLINGS);
  EXPECT_EQ(GetWindowLongPtrW(made, GWL_STYLE) & WS_CHILD, 0);
  RECT rect {};
  GetWindowRect(made, &rect);
  EXPECT_EQ(rect.right - rect.left, 600) << "the skin's size";
  EXPECT_EQ(rect.bottom - rect.top, 400);

  PanekitAppWnd child(u"wtl_messagebox");
  const HWND inside = create(child, WS_CHILD | WS_VISIBLE, made);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(inside, GWL_STYLE) & (WS_CHILD | WS_CLIPSIBLINGS | WS_POPUP), WS_CHILD | WS_CLIPSIBLINGS);
  EXPECT_EQ(GetParent(inside), made);
}

TEST_F(PanekitAppWndTest, LayoutIdsDefaultToTheApplicationWindow) {
  PanekitAppWnd unnamed(u"");
  ASSERT_NE(create(unnamed), nullptr);
  EXPECT_TRUE(unnamed.findViewByTag(u"wtlBody").isValid());
  PanekitAppWnd cleared;
  cleared.setVPDUIXmlId(nullptr);
  // A null layout id makes creation fail. Setting an id afterwards lets the same object be
  // created.
  EXPECT_EQ(create(cleared), nullptr) << "a cleared id names no layout";
  cleared.setVPDUIXmlId(u"wtl_messagebox");
  ASSERT_NE(create(cleared), nullptr);
  EXPECT_TRUE(cleared.findViewByTag(u"wtlAlertMsg1").isValid());
}

TEST_F(PanekitAppWndTest, TheTitleIsTheWindowsTextAndTheTitleViews) {
  PanekitAppWnd window;
  EXPECT_FALSE(window.setTitle(u"before")) << "no title view yet";
  EXPECT_EQ(window.getTitle(), nullptr);
  const HWND made = create(window);
  EXPECT_TRUE(window.setTitle(u"游戏大厅 Hall"));
  EXPECT_EQ(std::u16string(window.getTitle()), u"游戏大厅 Hall");
  WCHAR text[64] = {};
  SendMessageW(made, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"游戏大厅 Hall");
  // 35 is the created window's head height; an object without a window reports 0.
  EXPECT_EQ(window.getHeadHeight(), 35);
  PanekitAppWnd headless;
  EXPECT_EQ(headless.getHeadHeight(), 0);
}

TEST_F(PanekitAppWndTest, TheBodyIsFilledOnce) {
  PanekitAppWnd window;
  EXPECT_FALSE(window.setWndBody(u"wtl_mash_wnd")) << "no window";
  ASSERT_NE(create(window), nullptr);
  EXPECT_FALSE(window.setWndBody(u"no_such_layout"));
  EXPECT_TRUE(window.setWndBody(u"wtl_mash_wnd"));
  // RegionOf gives x, y, width, height. The mask fills the 600 x 400 window below the 35-pixel
  // head with a one-pixel border: 36 = 35 + 1, 598 = 600 - 2, 363 = 400 - 36 - 1.
  EXPECT_EQ(RegionOf(window.findViewByTag(u"wtlMask")), (std::vector<int> {1, 36, 598, 363}));
  EXPECT_FALSE(window.setWndBody(u"wtl_window")) << "once only";
  EXPECT_FALSE(window.findViewByTag(u"wtlBody").findViewByTag(u"wtlHead").isValid()) << "the body as it was";
}

TEST_F(PanekitAppWndTest, TheIconTakesItsSkinWidthAndImage) {
  PanekitAppWnd window;
  ASSERT_NE(create(window), nullptr);
  // Bit 1 is switched on first, so the icon view is shown before its region is measured.
  window.modifyWtlStyle(0, 1);
  window.setWtlIcon(u"vp_ico_viewtalk", 40, 0);
  const std::vector<int> region = RegionOf(window.findViewByTag(u"wtlIcon"));
  EXPECT_EQ(region[2], 40);
  EXPECT_EQ(region[3], 35);
  // Width 0 keeps the icon's earlier width of 40.
  window.setWtlIcon(u"vp_ico_message_box", 0, -1);
  EXPECT_EQ(RegionOf(window.findViewByTag(u"wtlIcon"))[2], 40) << "width 0 keeps the width";
}
