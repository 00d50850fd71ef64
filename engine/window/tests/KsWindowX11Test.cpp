// An engine window on a real X server (Xvfb, no window manager): what its items look like on
// screen, and what real pointer input does to them. xdotool and import run as child processes
// while the test pumps its messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "core/KsApplication.h"
#include "core/KsTimer.h"
#include "kernel/Time.h"
#include "paint/KsPainter.h"
#include "scene/KsDefaultItemEventHandler.h"
#include "scene/KsDefaultSceneEventHandler.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "support/RecordingWindow.h"
#include "support/XServer.h"
#include "user/User.h"
#include "window/KsNativeWindow.h"
#include "window/KsWindow.h"
#include "window/KsWindowAdapter.h"

using user_testing::At;
using user_testing::PumpUntil;
using user_testing::RunWhilePumping;
using user_testing::Screenshots;
using user_testing::Xdotool;

namespace {

// Opaque colours in QRgb form, compared directly with screenshot pixels.
constexpr QRgb kBackground = 0xFF303030;
constexpr QRgb kRed = 0xFFE02020;
constexpr QRgb kGreen = 0xFF20C020;
constexpr QRgb kBlue = 0xFF2040E0;
constexpr QRgb kYellow = 0xFFE0E020;
// The window's place on the screen.
constexpr int kLeft = 200;
// With no window manager there is no frame, so client pixel x, y appears at kLeft + x, kTop + y on
// the screen.
constexpr int kTop = 150;

// Drops the QRgb's alpha and paints fully opaque, so screenshot pixels match the constants
// exactly.
KsColor Colour(QRgb rgb) { return KsColor(qRed(rgb), qGreen(rgb), qBlue(rgb), 255); }

// A block of one colour that notes what it painted, and when.
class Block : public KsGraphicsItem {
 public:
  // No parent item; the scene owns its items (see SetUp), so the tests' raw pointers never delete
  // them.
  Block(KsGraphicsScene* scene, QRgb colour) : KsGraphicsItem(nullptr, scene), colour(colour) {}
  void paint(KsPainter* painter) override {
    painter->fillRect(boundingRect(), Colour(colour));
    // Logs each paint with its tick count in milliseconds. The hover test uses the log to check
    // when yellow was first painted.
    painted.push_back({colour, GetTickCount64()});
  }

  QRgb colour;
  struct Painted {
    QRgb colour;
    ULONGLONG at;
  };
  std::vector<Painted> painted;
};

// Swaps its colour 300 ms after the mouse enters it.
class DelayedSwap : public KsTrackable {
 public:
  // Used both to start the timer and as the lower bound the hover test checks.
  static constexpr int kDelayMs = 300;

  DelayedSwap(Block* block, QRgb swapped) : m_block(block), m_swapped(swapped) {
    m_timer.timeout.connect(this, &DelayedSwap::swap);
  }
  void entered() {
    enteredAt = GetTickCount64();
    // The entry time is stamped before the timer starts, so a swap always comes at least kDelayMs
    // after `enteredAt`.
    m_timer.start(kDelayMs);
  }
  void swap() {
    // Stopping in the slot makes the swap fire once. `update` lets the next paint use the new
    // colour.
    m_timer.stop();
    m_block->colour = m_swapped;
    m_block->update();
  }

  // Stays 0 until the first hover entry; the test polls it to know the entry was handled.
  ULONGLONG enteredAt = 0;

 private:
  Block* m_block;
  QRgb m_swapped;
  KsTimer m_timer;
};

class KsWindowX11Test : public testing::Test {
 protected:
  // The blocks are 70×70 at client x 20, 110 and 200, all at y 20. Red covers 20..89, green
  // 110..179 and blue 200..269.
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    scene.setOwnsItems(true);
    scene.setEventHandler(new KsDefaultSceneEventHandler());
    auto* handler = new KsDefaultViewEventHandler();
    // As the frame window answers: over an item the client area, elsewhere the caption.
    handler->registerCallback(KsNcHitTestEvent::staticClassRecord(), [](KsGraphicsView* view, KsEvent* event) {
      auto* hit = static_cast<KsNcHitTestEvent*>(event);
      const KsPoint point = view->mapViewportToScene(hit->viewportPos());
      // With HTCAPTION, a press on the background drags the window, which the drag test checks.
      // HTCLIENT over an item leaves the press to the item.
      hit->setResult(view->scene()->itemsAt(point).empty() ? HTCAPTION : HTCLIENT);
      hit->accept();
    });
    view.setEventHandler(handler);
    view.setBackgroundColor(Colour(kBackground));
    red = block(kRed, 20, 20);
    green = block(kGreen, 110, 20);
    blue = block(kBlue, 200, 20);
  }
  Block* block(QRgb colour, int x, int y) {
    auto* made = new Block(&scene, colour);
    made->setGeometry(x, y, 70, 70);
    // The left button and hover must both be accepted for clicks, releases and hover entries to
    // reach the items' handlers.
    made->setAcceptedMouseButton(KsMouseEvent::LeftButton, true);
    made->setFlag(KsGraphicsItem::AcceptsHover);
    made->setEventHandler(new KsDefaultItemEventHandler());
    return made;
  }

  void show() {
    view.show(SW_SHOW, KsRect(kLeft, kTop, 300, 200));
    // A red paint is taken as the sign that the window is on screen.
    ASSERT_TRUE(PumpUntil([this] { return !red->painted.empty(); }));
  }

  HWND window() const { return view.window()->winId(); }

  // True once the window has taken a mouse event of the class at the client point: everything sent
  // before it has been taken too.
  bool tookMouseEvent(const ClassRecord* eventClass, const KsPoint& at) const {
    const KsMouseEvent* last = view.window()->nativeWindow()->adapter().lastMouseEvent();
    // Both the class and the window position must match. A final move to a point not used before
    // therefore shows that all earlier input has been taken.
    return last != nullptr && last->classRecord() == eventClass && last->windowPos() == at;
  }

  QImage screenshot() { return m_screenshots.take(); }
  QImage screenshotShowing(const std::function<bool(const QImage&)>& shows) { return m_screenshots.takeShowing(shows); }

  KsApplication application;
  KsGraphicsScene scene;
  KsGraphicsView view {&scene};
  Block* red = nullptr;
  Block* green = nullptr;
  Block* blue = nullptr;

 private:
  Screenshots m_screenshots;
};

}  // namespace

// 55 lies inside red's 20..89, 145 inside green and 235 inside blue. 150, 150 is below the items,
// 299, 199 is the last client pixel and 300, 200 is just past the 300×200 client area.
TEST_F(KsWindowX11Test, TheItemsShowOnTheScreenInTheirColours) {
  show();
  const QImage shot = screenshotShowing([](const QImage& image) {
    return image.pixel(kLeft + 55, kTop + 55) == kRed && image.pixel(kLeft + 235, kTop + 55) == kBlue;
  });
  // The image can come back null when no screenshot showed the condition.
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixel(kLeft + 55, kTop + 55), kRed);
  EXPECT_EQ(shot.pixel(kLeft + 145, kTop + 55), kGreen);
  EXPECT_EQ(shot.pixel(kLeft + 235, kTop + 55), kBlue);
  EXPECT_EQ(shot.pixel(kLeft + 150, kTop + 150), kBackground);
  EXPECT_EQ(shot.pixel(kLeft + 299, kTop + 199), kBackground);
  EXPECT_NE(shot.pixel(kLeft + 300, kTop + 200), kBackground) << "nothing beyond the window";
}

TEST_F(KsWindowX11Test, AClickOnAnItemFiresOnce) {
  int clicks = 0;
  int releases = 0;
  red->eventHandler()->connect(KsMouseClickedEvent::staticClassRecord(), [&](KsGraphicsItem*, KsEvent*) { ++clicks; });
  red->eventHandler()->connect(KsMouseUpEvent::staticClassRecord(), [&](KsGraphicsItem*, KsEvent*) { ++releases; });
  show();
  // The click is run while messages are pumped, and the test waits for the release. The later move
  // to 52, 52 then ensures a duplicate click would have come in before the counts are read.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 50, kTop + 50) + " click 1")));
  ASSERT_TRUE(PumpUntil([&] { return releases > 0; }));
  // Whatever else is still on its way comes in before a later move.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 52, kTop + 52))));
  ASSERT_TRUE(PumpUntil([this] { return tookMouseEvent(KsMouseMoveEvent::staticClassRecord(), KsPoint(52, 52)); }));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(releases, 1);
  RECT rect {};
  GetWindowRect(window(), &rect);
  // Over an item the hit test answers HTCLIENT, so the press goes to the item and the window stays
  // put.
  EXPECT_EQ(rect.left, kLeft) << "a press on an item does not move the window";
}

TEST_F(KsWindowX11Test, DraggingTheBackgroundMovesTheWindowByTheDrag) {
  show();
  // The drag from client 150, 150 to 190, 180 is 40 right and 30 down on the background. The
  // window must end exactly that far moved, with no capture left once the move loop is over.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 150, kTop + 150) + " mousedown 1 mousemove " +
                                      At(kLeft + 190, kTop + 180) + " mouseup 1")));
  ASSERT_TRUE(PumpUntil([this] {
    RECT rect {};
    GetWindowRect(window(), &rect);
    return rect.left == kLeft + 40 && rect.top == kTop + 30 && GetCapture() == nullptr;
  }));
  const QImage shot = screenshotShowing([](const QImage& image) {
    return image.pixel(kLeft + 40 + 55, kTop + 30 + 55) == kRed;
  });
  EXPECT_EQ(shot.pixel(kLeft + 40 + 55, kTop + 30 + 55), kRed) << "the window shows where it went";

  // Over an item the same drag is the item's, and the window stays.
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 40 + 150, kTop + 30 + 55) + " mousedown 1 mousemove " +
                                      At(kLeft + 40 + 190, kTop + 30 + 85) + " mouseup 1")));
  ASSERT_TRUE(PumpUntil([this] { return tookMouseEvent(KsMouseUpEvent::staticClassRecord(), KsPoint(190, 85)); }));
  RECT rect {};
  GetWindowRect(window(), &rect);
  EXPECT_EQ(rect.left, kLeft + 40);
  EXPECT_EQ(rect.top, kTop + 30);
}

TEST_F(KsWindowX11Test, AnItemThatSwapsItsImageAfterHoverShowsTheNewOneThenAndNotBefore) {
  // Green turns yellow 300 ms after the mouse enters it. The test checks that yellow is never
  // painted earlier and that a screenshot finished before the swap still shows green.
  DelayedSwap swap(green, kYellow);
  green->eventHandler()->connect(KsHoverEnterEvent::staticClassRecord(),
                                 [&swap](KsGraphicsItem*, KsEvent*) { swap.entered(); });
  show();
  ASSERT_EQ(screenshotShowing([](const QImage& image) { return image.pixel(kLeft + 145, kTop + 55) == kGreen; })
                .pixel(kLeft + 145, kTop + 55),
            kGreen);
  ASSERT_TRUE(RunWhilePumping(Xdotool("mousemove " + At(kLeft + 145, kTop + 55))));
  ASSERT_TRUE(PumpUntil([&] { return swap.enteredAt != 0; }));
  // `earlyTaken` is stamped after the screenshot finishes, so a value below the deadline proves
  // the whole capture came before the swap.
  const QImage early = screenshot();
  const ULONGLONG earlyTaken = GetTickCount64();
  const QImage late = screenshotShowing([](const QImage& image) { return image.pixel(kLeft + 145, kTop + 55) == kYellow; });
  EXPECT_EQ(late.pixel(kLeft + 145, kTop + 55), kYellow);

  // The new colour was never painted before its time.
  for (const Block::Painted& painted : green->painted) {
    if (painted.colour == kYellow) {
      // Each yellow paint must come at least kDelayMs after the entry.
      EXPECT_GE(painted.at - swap.enteredAt, static_cast<ULONGLONG>(DelayedSwap::kDelayMs));
    }
  }
  // A screenshot finished before the swap shows the old colour.
  if (earlyTaken < swap.enteredAt + DelayedSwap::kDelayMs) {
    EXPECT_EQ(early.pixel(kLeft + 145, kTop + 55), kGreen);
  }
}
