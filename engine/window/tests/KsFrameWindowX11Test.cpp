// A frame window on a real X server (Xvfb, no window manager): the screen shows the window's last
// frame, and the hit test decides what a real drag does. xdotool and import run as child
// processes while the test pumps its messages.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>

#include "core/KsApplication.h"
#include "core/KsEventSignalDispatch.h"
#include "gdi/DeviceSurface.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsMouseEvents.h"
#include "support/RecordingWindow.h"
#include "support/XServer.h"
#include "user/User.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "window/KsFrameWindow.h"
#include "window/KsNativeWindow.h"
#include "window/KsWindow.h"

using user_testing::At;
using user_testing::PumpUntil;
using user_testing::RunWhilePumping;
using user_testing::Screenshots;
using user_testing::Xdotool;

namespace {

// The window's place on the screen; a frame pixel (x, y) appears at screen point (kLeft + x, kTop
// + y).
constexpr int kLeft = 200;
constexpr int kTop = 150;
constexpr int kWidth = 300;
constexpr int kHeight = 200;
// The button's place in the window: the content sits inside the 5-pixel shadow margin.
constexpr int kButtonX = 5 + 120;
constexpr int kButtonY = 5 + 100;
const KsColor kBackground(40, 40, 40, 255);

struct Clicks : KsTrackable {
  void clicked(KsGraphicsItem*, KsEvent*) { ++count; }
  int count = 0;
};

class KsFrameWindowX11Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    // Not centred, so the window stays at kLeft, kTop.
    window.setAttribute(KsFrameWindow::Resizable, false);
    window.setCenterOnShow(false);
    window.setBackgroundColor(kBackground);
    window.setGeometry(kLeft, kTop, kWidth, kHeight);
    button = new KsPushButton(&window);
    button->clearIcon();
    button->setText(KsString(u"确定"));
    // The button's parent is the window item, which already sits 5 pixels inside the frame, so the
    // shadow margin is taken off again.
    button->setPos(kButtonX - 5, kButtonY - 5);
    button->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), &clicks, &Clicks::clicked);
    window.show(SW_SHOW);
    // Waits until no repaint is pending and a frame exists, so every test compares against a
    // finished frame.
    ASSERT_TRUE(PumpUntil([this] { return !window.KsGraphicsItem::scene()->isUpdatePending() && !lastFrame().isNull(); }));
  }

  HWND handle() const { return window.winId(); }
  RECT rect() const {
    RECT rect {};
    GetWindowRect(handle(), &rect);
    return rect;
  }

  // The back buffer the window was last drawn from.
  QImage lastFrame() const {
    const KsWindow* native = window.view()->window();
    if (native == nullptr || native->nativeWindow() == nullptr) return QImage();
    KsMemoryPaintDevice& device = native->nativeWindow()->adapter().device();
    // begin and end bracket access to the buffer's DC; the pixels are copied before end, so the
    // returned image does not point into the buffer.
    device.begin();
    const winport::PixelSurface surface = winport::SurfaceOfDc(device.dc());
    QImage frame;
    if (!surface.empty()) {
      frame = QImage(surface.bits, surface.width, surface.height, surface.stride, QImage::Format_ARGB32_Premultiplied)
                  .copy();
    }
    device.end();
    return frame;
  }

  KsApplication application;
  KsFrameWindow window;
  KsPushButton* button = nullptr;
  Clicks clicks;
  Screenshots screenshots;
};

}  // namespace

TEST_F(KsFrameWindowX11Test, TheScreenShowsTheLastFrameWhereverItIsOpaque) {
  const QImage frame = lastFrame();
  ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
  const QRgb background = qRgb(kBackground.red, kBackground.green, kBackground.blue);
  // Waits for a screenshot in which the window's background shows, meaning the window has reached
  // the screen.
  const QImage shot = screenshots.takeShowing(
      [&](const QImage& image) { return image.pixel(kLeft + 20, kTop + 20) == background; });
  ASSERT_FALSE(shot.isNull());
  int opaque = 0;
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const QRgb pixel = frame.pixel(x, y);
      // Only opaque pixels are compared; translucent shadow pixels are blended with whatever lies
      // behind the window.
      if (qAlpha(pixel) != 255) continue;
      ++opaque;
      // The 0xFFFFFF mask compares colour only, not alpha.
      if ((shot.pixel(kLeft + x, kTop + y) & 0xFFFFFF) != (pixel & 0xFFFFFF)) ++differing;
    }
  }
  // More than half of 300 * 200, that is more than 30000 pixels.
  EXPECT_GT(opaque, kWidth * kHeight / 2) << "the background and the button are opaque";
  EXPECT_EQ(differing, 0);
  EXPECT_NE(shot.pixel(kLeft + kButtonX + 30, kTop + kButtonY + 10), background) << "the button shows";
}

TEST_F(KsFrameWindowX11Test, DraggingTheBackgroundMovesTheWindowAndAButtonTakesItsClick) {
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 40, kTop + 40) + " mousedown 1 mousemove " +
                                      At(kLeft + 80, kTop + 70) + " mouseup 1")));
  // The press at (40,40) lands on caption, so the drag of (40,30) moves the window by exactly
  // that.
  ASSERT_TRUE(PumpUntil([this] { return rect().left == kLeft + 40 && rect().top == kTop + 30; }));
  EXPECT_EQ(window.geometry().left, kLeft + 40) << "the window follows its native window";

  const int left = kLeft + 40;
  const int top = kTop + 30;
  ASSERT_TRUE(RunWhilePumping(
      Xdotool("mousemove " + At(left + kButtonX + 20, top + kButtonY + 10) + " click 1")));
  ASSERT_TRUE(PumpUntil([this] { return clicks.count > 0; }));
  // A press on the button followed by a release 40 and 30 pixels away, off the button, should
  // neither click nor move the window, because the button's area hit-tests as client.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(left + kButtonX + 20, top + kButtonY + 10) + " mousedown 1 " +
                                      "mousemove " + At(left + kButtonX + 60, top + kButtonY + 40) + " mouseup 1")));
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(left + 10, top + 10))));
  // One more click on the button: once it is counted, the X server's earlier events have all been handled.
  ASSERT_TRUE(RunWhilePumping(
      Xdotool("mousemove " + At(left + kButtonX + 20, top + kButtonY + 10) + " click 1")));
  ASSERT_TRUE(PumpUntil([this] { return clicks.count >= 2; }));
  // The release off the button still clears its pressed state.
  EXPECT_FALSE(button->background()->isPressed());
  EXPECT_EQ(rect().left, left) << "a press on a button does not move the window";
  EXPECT_EQ(rect().top, top);
  EXPECT_EQ(clicks.count, 2) << "released off the button: no click of its own";
}

TEST_F(KsFrameWindowX11Test, TheShadowLiesAroundTheContentAndLeavesItsEdgesTheirColour) {
  const QImage frame = lastFrame();
  ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
  const QRgb background = qRgb(kBackground.red, kBackground.green, kBackground.blue);
  // The content's first pixels, 5 in from each side (its corners are rounded), and the shadow's
  // last ones just outside them.
  struct Side {
    const char* name;
    QPoint content;
    QPoint shadow;
  };
  // The right edge column is kWidth - 1, so the 5 shadow columns run from kWidth - 5 and content
  // ends at kWidth - 6; the same holds at the bottom. The corner points are moved one pixel along
  // the edge, since the rounded corners leave the exact corner pixel in the shadow.
  const Side sides[] = {
      {"left", {5, kHeight / 2}, {4, kHeight / 2}},
      {"right", {kWidth - 6, kHeight / 2}, {kWidth - 5, kHeight / 2}},
      {"top", {kWidth / 2, 5}, {kWidth / 2, 4}},
      {"bottom", {kWidth / 2, kHeight - 6}, {kWidth / 2, kHeight - 5}},
      {"top-left, beside the corner", {6, 5}, {6, 4}},
      {"bottom-right, beside the corner", {kWidth - 6, kHeight - 7}, {kWidth - 5, kHeight - 7}},
  };
  for (const Side& side : sides) {
    EXPECT_EQ(frame.pixel(side.content), background) << side.name;
    const int shade = qAlpha(frame.pixel(side.shadow));
    // Shadow pixels are partly transparent: neither clear nor opaque.
    EXPECT_GT(shade, 0) << side.name << ": the shadow shows outside the content";
    EXPECT_LT(shade, 255) << side.name;
  }
  const QImage shot = screenshots.takeShowing(
      [&](const QImage& image) { return image.pixel(kLeft + 20, kTop + 20) == background; });
  ASSERT_FALSE(shot.isNull());
  for (const Side& side : sides) {
    const QPoint onScreen = side.content + QPoint(kLeft, kTop);
    // Content pixels are opaque, so they must show on the screen in the background colour.
    EXPECT_EQ(shot.pixel(onScreen), background) << side.name << " on the screen";
  }
}
