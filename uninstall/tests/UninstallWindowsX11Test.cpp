// The uninstaller's windows on a real X server (Xvfb, no window manager), in this process: what
// each form shows on screen, and which presses move the window. xdotool and import run as child
// processes while the test pumps its messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include <QImage>

#include "VeyoMainWindow.h"
#include "VeyoPromptWindow.h"
#include "VeyoUninstallControl.h"
#include "VeyoUninstallView.h"
#include "core/KsApplication.h"
#include "support/RecordingObserver.h"
#include "support/RecordingWindow.h"
#include "support/UninstallSandbox.h"
#include "support/WindowDriver.h"
#include "support/XServer.h"
#include "user/User.h"
#include "user/WindowSurface.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsProgressBar.h"
#include "widgets/KsPushButton.h"

namespace {

using uninstall_testing::CentreOf;
using user_testing::At;
using user_testing::PumpUntil;
using user_testing::RunWhilePumping;
using user_testing::Xdotool;

RECT WindowRect(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return rect;
}

// How far the screenshot is from the window's last frame where that frame is opaque: the number of
// opaque pixels that differ, or -1 when there are hardly any opaque ones.
int DifferingOpaquePixels(HWND window, const QImage& shot) {
  const std::shared_ptr<winport::WindowSurface> surface = winport::ExistingSurfaceOf(window);
  if (surface == nullptr || shot.isNull()) return -1;
  const winport::PixelSurface frame = surface->pixels();
  const RECT at = WindowRect(window);
  int opaque = 0;
  int differing = 0;
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* row = frame.bits + static_cast<std::ptrdiff_t>(y) * frame.stride;
    for (int x = 0; x < frame.width; ++x) {
      const std::uint8_t* pixel = row + x * 4;
      if (pixel[3] != 255) continue;
      ++opaque;
      const QRgb seen = shot.pixel(at.left + x, at.top + y);
      if (qRed(seen) != pixel[2] || qGreen(seen) != pixel[1] || qBlue(seen) != pixel[0]) ++differing;
    }
  }
  return opaque < frame.width * frame.height / 2 ? -1 : differing;
}

class UninstallWindowsX11Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    view.setControl(&control);
  }

  // Waits for the window's frame to reach the screen, and says how much of it did not.
  int screenDifference(HWND window) {
    int differing = -1;
    m_screenshots.takeShowing([&](const QImage& shot) { return (differing = DifferingOpaquePixels(window, shot)) == 0; });
    return differing;
  }

  // Presses at the client point, drags by (40, 30) and lets go; true when the window moved so and
  // the drag ended there.
  bool dragMovesWindow(HWND window, const KsPoint& point) {
    const RECT before = WindowRect(window);
    const int x = before.left + point.x;
    const int y = before.top + point.y;
    EXPECT_TRUE(RunWhilePumping(
        Xdotool("mousemove " + At(x, y) + " mousedown 1 mousemove " + At(x + 40, y + 30) + " mouseup 1")));
    return PumpUntil([&] {
      const RECT now = WindowRect(window);
      return now.left == before.left + 40 && now.top == before.top + 30 && GetCapture() == nullptr;
    });
  }

  uninstall_testing::UninstallSandbox sandbox;
  KsApplication application;
  uninstall_testing::CallRecord unused;
  VeyoUninstallControl control {std::make_unique<uninstall_testing::RecordingView>(unused)};
  VeyoUninstallView view;

 private:
  user_testing::Screenshots m_screenshots;
};

void OnWorkerThread(const std::function<void()>& work) { std::thread(work).join(); }

TEST_F(UninstallWindowsX11Test, EachFormOnScreenIsTheWindowsLastFrame) {
  view.showPrompt();
  VeyoPromptWindow* prompt = view.promptWindow();
  const HWND promptWindow = prompt->winId();
  EXPECT_EQ(screenDifference(promptWindow), 0) << "confirm form";

  OnWorkerThread([this] { view.showRetry(u""); });
  ASSERT_TRUE(PumpUntil([&] { return prompt->mode() == VeyoPromptWindow::Retry; }));
  EXPECT_EQ(screenDifference(promptWindow), 0) << "retry form";
  prompt->close();

  view.showMainWindow();
  VeyoMainWindow* main = view.mainWindow();
  main->ticker().stop();
  const HWND mainWindow = main->winId();
  OnWorkerThread([this] {
    for (int done = 1; done <= 9; ++done) view.postProgress(u"/home/user/Veyo/file " + std::u16string(1, u'0' + done), done, 20);
  });
  ASSERT_TRUE(PumpUntil([this] { return view.payloads().pending() == 0; }));
  EXPECT_EQ(screenDifference(mainWindow), 0) << "removal";

  OnWorkerThread([this] { view.postFinished(); });
  ASSERT_TRUE(PumpUntil([&] { return main->okButton()->isEnabled(); }));
  EXPECT_EQ(screenDifference(mainWindow), 0) << "end state";
}

TEST_F(UninstallWindowsX11Test, DraggingTheBarOrTheBackgroundMovesTheWindowAButtonDoesNot) {
  view.showMainWindow();
  VeyoMainWindow* main = view.mainWindow();
  const HWND window = main->winId();
  OnWorkerThread([this] { view.postFinished(); });
  ASSERT_TRUE(PumpUntil([&] { return main->okButton()->isEnabled(); }));

  const KsPoint bar = CentreOf(main->progressBar());
  EXPECT_TRUE(dragMovesWindow(window, bar)) << "the progress bar";
  EXPECT_TRUE(dragMovesWindow(window, KsPoint(40, 330))) << "the background";

  // A press on 确定 dragged off it: the button takes the press and, at the release, lets it go
  // and the window's capture with it; by then the window has had the whole drag, and stayed.
  // (After the caption drags above, whose releases the move loop kept: they ended on the way.)
  KsPushButton* ok = main->okButton();
  const RECT before = WindowRect(window);
  const int x = before.left + CentreOf(ok).x;
  const int y = before.top + CentreOf(ok).y;
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(x, y) + " mousedown 1")));
  ASSERT_TRUE(PumpUntil([&] { return ok->background()->isPressed(); }));
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(x - 40, y - 30) + " mouseup 1")));
  ASSERT_TRUE(PumpUntil([&] { return !ok->background()->isPressed() && GetCapture() == nullptr; }));
  const RECT after = WindowRect(window);
  EXPECT_EQ(after.left, before.left) << "the OK button";
  EXPECT_EQ(after.top, before.top) << "the OK button";
  EXPECT_TRUE(IsWindow(window)) << "a press dragged off the button is no click";
}

}  // namespace
