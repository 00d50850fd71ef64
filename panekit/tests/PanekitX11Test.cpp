// panekit's windows on a real X server (Xvfb without a window manager): how they look, and real
// clicks on their buttons.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "PanekitAppWnd.h"
#include "PanekitMessageBox.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "support/X11Commands.h"
#include "testing/ChildProcess.h"
#include "user/User.h"

using panekit_testing::ClickAt;
using panekit_testing::RegionOf;
using panekit_testing::Screenshot;
using panekit_testing::SkinManager;
using ks_testing::WaitUntil;
using vpuifrm_testing::RunSoon;

namespace {

// Title-bar colour the screenshots are checked against, as a Qt ARGB pixel.
constexpr QRgb kHeadBlue = 0xFF3D95E6;

// Needs an X display; each test gets its own temporary folder for screenshots, removed in
// TearDown.
class PanekitX11Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array, and it then
    // holds the folder's name.
    char pattern[] = "/tmp/panekit-x11-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // Screenshots until `shows` holds for one (the X server draws when it gets to it).
  QImage screenshotShowing(const std::string& name, const std::function<bool(const QImage&)>& shows) {
    QImage image;
    // At most 50 screenshots; the last one is returned even when none satisfied shows.
    for (int attempt = 0; attempt < 50; ++attempt) {
      image = Screenshot(m_folder, name);
      if (!image.isNull() && shows(image)) break;
    }
    return image;
  }

  // The middle of a view on the screen.
  static POINT ScreenPointOf(const vp::dui::VPDUIView& view) {
    const std::vector<int> region = RegionOf(view);
    POINT point {region[0] + region[2] / 2, region[1] + region[3] / 2};
    ClientToScreen(view.toViewEx().getHWND(), &point);
    return point;
  }

  std::filesystem::path m_folder;
};

}  // namespace

TEST_F(PanekitX11Test, AnApplicationWindowShowsItsSkinAndClosesFromItsButton) {
  PanekitAppWnd window;
  window.initWindow(SkinManager(), nullptr, nullptr);
  ASSERT_TRUE(window.createWindow(nullptr, _VP_RECT {100, 100, 700, 500}, WS_VISIBLE, 0));
  window.setTitle(u"Veyo 游戏大厅");
  window.modifyWtlStyle(0, 1 | 16 | 32);
  window.setWtlIcon(u"vp_ico_viewtalk", 26, -1);
  const HWND made = window.getHWND();

  const QImage shot = screenshotShowing("application-window", [](const QImage& image) {
    // Waits until both the title bar and the body show their colours at these points.
    return image.pixel(400, 110) == kHeadBlue && image.pixel(400, 300) == 0xFFFFFFFF;
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixel(400, 110), kHeadBlue) << "the title bar";
  EXPECT_EQ(shot.pixel(400, 300), 0xFFFFFFFFu) << "the body";
  // At x 100, the window's left edge, the pixel is not white, so the frame draws a line there.
  EXPECT_NE(shot.pixel(100, 300), 0xFFFFFFFFu) << "the frame's line";
  int titleText = 0;
  // Counts pixels in the title area that differ from the bar colour; more than 50 means text was
  // drawn.
  for (int x = 135; x < 300; ++x) {
    for (int y = 104; y < 132; ++y) titleText += shot.pixel(x, y) != kHeadBlue ? 1 : 0;
  }
  EXPECT_GT(titleText, 50) << "the title is drawn";

  // The click goes through xdotool as real pointer input at the close button's screen centre.
  ASSERT_TRUE(panekit_testing::RunCommand("xdotool", ClickAt(ScreenPointOf(window.findViewByTag(u"wtlBtnClose")))));
  EXPECT_TRUE(WaitUntil([made] { return !IsWindow(made); })) << "a real click on the close button";
}

TEST_F(PanekitX11Test, AMessageBoxAnswersTheButtonClicked) {
  PanekitAppWnd owner;
  owner.initWindow(SkinManager(), nullptr, nullptr);
  ASSERT_TRUE(owner.createWindow(nullptr, _VP_RECT {50, 50, 650, 450}, WS_VISIBLE, 0));
  struct Button {
    unsigned id;
    int result;
  };
  // Each pass shows a fresh box and clicks one button by its view ID, expecting show() to return
  // the result paired with it.
  for (const Button button : {Button {20121028, 6}, Button {20121029, 7}, Button {20121030, 2}}) {
    PanekitMessageBox box;
    box.initWindow(SkinManager(), nullptr, nullptr);
    box.setMessageBoxTitle(u"卸载");
    box.setMessageBoxText(u"确定要退出游戏大厅吗？正在下载的游戏将会暂停。");
    box.setMessageBoxType(0x23);
    std::unique_ptr<ks_testing::ChildProcess> click;
    QImage shot;
    // show() blocks until a button is clicked, so the screenshot and the click are queued to run
    // from inside its loop; the click is a child process, so the loop keeps serving while it runs.
    RunSoon([&] {
      shot = screenshotShowing("message-box", [&](const QImage& image) {
        POINT corner {0, 0};
        ClientToScreen(box.getHWND(), &corner);
        // The title-bar colour at this point inside the box shows the box has been drawn where it
        // stands.
        return image.pixel(corner.x + 180, corner.y + 10) == kHeadBlue;
      });
      click = std::make_unique<ks_testing::ChildProcess>("xdotool", ClickAt(ScreenPointOf(box.findViewByID(button.id))));
    });
    EXPECT_EQ(box.show(owner.getHWND()), button.result) << "button " << button.id << ", clicked on the screen";
    ASSERT_NE(click, nullptr);
    // xdotool must exit with 0 within 20 seconds.
    EXPECT_EQ(click->exitCode(std::chrono::seconds(20)), 0);
    EXPECT_FALSE(shot.isNull());
  }
}
