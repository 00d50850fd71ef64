/*
 * Tests KsGraphicsFrameItem on the paint fixture. The areas covered are the layout of its
 * per-state image children, fades for hover but not for pressing, and images that fail to load.
 * They also cover how FrameAnimationService times the frames of animated images, from the delay of
 * each frame, and what a frame item paints. Still images come from Image and animated ones from
 * Gif, each under its own resource key.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "GifWriter.h"
#include "animation/KsAbstractAnimation.h"
#include "support/FakeAnimationClock.h"
#include "support/PaintFixture.h"
#include "widgets/FrameAnimationService.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"

using animation_testing::FakeAnimationClock;

namespace {

class KsGraphicsFrameItemTest : public paint_testing::PaintTest {};

// An opaque 8×8 image in one colour, encoded as PNG and cached under the given key.
KsPixmap Image(const char16_t* key) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(qRgb(10, 20, 30));
  return KsPixmap(paint_testing::PngBytes(image), KsString(key));
}

// Two frames of 10 and 20 hundredths of a second.
KsPixmap Gif(const char16_t* key) {
  using gif_testing::FilledFrame;
  // The two frames' delays of 10 and 20 are what the service later reports as intervals of 100 and
  // 200.
  return KsPixmap(paint_testing::BytesOf(gif_testing::MakeGif(2, 2, {FilledFrame(2, 2, 0, 10), FilledFrame(2, 2, 1, 20)})),
                  KsString(key));
}

}  // namespace

TEST_F(KsGraphicsFrameItemTest, StateImagesAreChildrenStackedByStateThatFillTheFrame) {
  KsGraphicsFrameItem frame;
  EXPECT_EQ(frame.objectName(), KsString(u"frameitem"));
  frame.resize(50, 30);
  frame.setMargins(KsMargins(3, 3, 3, 3));
  // States 0 to 2 get an image and Focus gets none, so its item stays null.
  for (int state = 0; state < 3; ++state) frame.setStatePixmap(state, Image(u"frame:plain"));
  EXPECT_EQ(frame.stateItem(KsGraphicsFrameItem::Focus), nullptr);
  for (int state = 0; state < 3; ++state) {
    const KsGraphicsMarginsPixmapItem* item = frame.stateItem(state);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parentItem(), &frame);
    // Each state's z equals its index, so a later state draws over earlier ones.
    EXPECT_EQ(item->zValue(), state);
    EXPECT_EQ(item->geometry(), KsRectF(0, 0, 50, 30)) << "fills the frame, not the image's size";
    EXPECT_EQ(item->margins().left, 3);
    EXPECT_TRUE(item->drawsCentre());
    EXPECT_EQ(item->isVisible(), state == KsGraphicsFrameItem::Normal);
  }
  frame.resize(80, 40);
  EXPECT_EQ(frame.stateItem(2)->geometry(), KsRectF(0, 0, 80, 40));
}

TEST_F(KsGraphicsFrameItemTest, HoverFadesInAndOutWhilePressingShowsAtOnce) {
  FakeAnimationClock clock;
  KsGraphicsFrameItem frame;
  frame.setStatePixmap(KsGraphicsFrameItem::Hover, Image(u"frame:hover"));
  frame.setStatePixmap(KsGraphicsFrameItem::Pressed, Image(u"frame:pressed"));
  KsGraphicsMarginsPixmapItem* hover = frame.stateItem(KsGraphicsFrameItem::Hover);
  KsGraphicsMarginsPixmapItem* pressed = frame.stateItem(KsGraphicsFrameItem::Pressed);

  // The hover image becomes visible at opacity 0 and then fades. Two steps of 75 take it to 0.5
  // and then to 1, after which its animations are stopped.
  frame.setHovered(true);
  EXPECT_TRUE(hover->isVisible());
  EXPECT_EQ(hover->opacity(), 0.0);
  clock.advance(75);
  EXPECT_DOUBLE_EQ(hover->opacity(), 0.5);
  clock.advance(75);
  EXPECT_EQ(hover->opacity(), 1.0);
  for (const KsAbstractAnimation* fade : hover->animations()) EXPECT_EQ(fade->state(), KsAbstractAnimation::Stopped);

  // Pressing is shown at full opacity with no animation, and releasing hides it at once.
  frame.setPressed(true);
  EXPECT_TRUE(pressed->isVisible());
  EXPECT_EQ(pressed->opacity(), 1.0);
  EXPECT_TRUE(pressed->animations().empty());
  frame.setPressed(false);
  EXPECT_FALSE(pressed->isVisible());

  // The fade out is slower: 190 takes it to 0.5 and 380 to 0.
  frame.setHovered(false);
  clock.advance(190);
  EXPECT_DOUBLE_EQ(hover->opacity(), 0.5);
  clock.advance(190);
  EXPECT_EQ(hover->opacity(), 0.0);
  EXPECT_TRUE(hover->isVisible()) << "a faded-out image stays, transparent";
}

TEST_F(KsGraphicsFrameItemTest, SettingAStateItHasAlreadyDoesNothing) {
  FakeAnimationClock clock;
  KsGraphicsFrameItem frame;
  frame.setStatePixmap(KsGraphicsFrameItem::Hover, Image(u"frame:hover"));
  KsGraphicsMarginsPixmapItem* hover = frame.stateItem(KsGraphicsFrameItem::Hover);
  frame.setHovered(true);
  clock.advance(75);
  const std::vector<KsAbstractAnimation*> running = hover->animations();
  // Asking for the hover state again halfway through the fade keeps the same animation objects,
  // and the opacity stays at 0.5.
  frame.setHovered(true);
  EXPECT_EQ(hover->animations(), running);
  EXPECT_DOUBLE_EQ(hover->opacity(), 0.5) << "the fade was not restarted";
}

TEST_F(KsGraphicsFrameItemTest, AStateImageFromAMissingResourceNeverShows) {
  KsGraphicsFrameItem frame;
  // Resource names that do not resolve still create state items. The test checks that those items
  // never become visible or animate.
  frame.setStatePixmap(KsGraphicsFrameItem::Hover, KsString(u"ksgui:no_such_hover.png"));
  frame.setStatePixmap(KsGraphicsFrameItem::Pressed, KsString(u"ksgui:no_such_pressed.png"));
  frame.setHovered(true);
  frame.setPressed(true);
  EXPECT_FALSE(frame.stateItem(KsGraphicsFrameItem::Hover)->isVisible());
  EXPECT_FALSE(frame.stateItem(KsGraphicsFrameItem::Pressed)->isVisible());
  EXPECT_TRUE(frame.stateItem(KsGraphicsFrameItem::Hover)->animations().empty());
}

TEST_F(KsGraphicsFrameItemTest, AnAnimatedNormalImageAlternatesItsFramesAfterTheirDelays) {
  FrameAnimationService* service = FrameAnimationService::instance();
  KsGraphicsFrameItem frame;
  frame.setStatePixmap(KsGraphicsFrameItem::Normal, Gif(u"frame:gif-normal"));
  const KsPixmap gif = frame.currentPixmap();
  ASSERT_EQ(gif.frameCount(), 2);
  EXPECT_EQ(gif.activeFrame(), 0);
  // The first frame's delay of 100 is both what this frame has left and the service's tick
  // interval.
  EXPECT_EQ(service->remaining(&frame), 100);
  EXPECT_EQ(service->interval(), 100);
  EXPECT_TRUE(service->timer().isActive());

  // Each tick moves to the next frame, wraps after the last, and sets the interval to the delay of
  // the frame now shown.
  service->tick();
  EXPECT_EQ(gif.activeFrame(), 1);
  EXPECT_EQ(service->interval(), 200);
  service->tick();
  EXPECT_EQ(gif.activeFrame(), 0);
  EXPECT_EQ(service->interval(), 100);
  service->tick();
  EXPECT_EQ(gif.activeFrame(), 1);
}

TEST_F(KsGraphicsFrameItemTest, TheFramesOfTheFocusImageRunWhileTheFocusBitIsSet) {
  FrameAnimationService* service = FrameAnimationService::instance();
  KsGraphicsFrameItem frame;
  frame.setStatePixmap(KsGraphicsFrameItem::Hover, Gif(u"frame:gif-hover"));
  frame.setStatePixmap(KsGraphicsFrameItem::Focus, Gif(u"frame:gif-focus"));
  const KsPixmap hover = frame.stateItem(KsGraphicsFrameItem::Hover)->pixmap();
  const KsPixmap focus = frame.stateItem(KsGraphicsFrameItem::Focus)->pixmap();
  // Without a normal image and with no state bit set, the frame has no current pixmap and the
  // service has nothing queued for it.
  EXPECT_TRUE(frame.currentPixmap().isNull()) << "no normal image, no state bit";
  EXPECT_EQ(service->remaining(&frame), 0);

  frame.setHovered(true);
  // With both bits set the focus image is current, and only its frames advance; the hover image
  // stays on frame 0.
  frame.setFocused(true);
  EXPECT_EQ(frame.currentPixmap().image(), focus.image());
  service->tick();
  EXPECT_EQ(focus.activeFrame(), 1);
  EXPECT_EQ(hover.activeFrame(), 0);
}

TEST_F(KsGraphicsFrameItemTest, ADestroyedFrameItemLeavesTheService) {
  FrameAnimationService* service = FrameAnimationService::instance();
  auto* frame = new KsGraphicsFrameItem();
  frame->setStatePixmap(KsGraphicsFrameItem::Normal, Gif(u"frame:gif-gone"));
  EXPECT_GT(service->remaining(frame), 0);
  delete frame;
  // The tick after the delete must not reach the deleted item. The service is then empty, with an
  // interval of 0 and a stopped timer.
  service->tick();  // ASan: the gone item is not reached
  EXPECT_EQ(service->interval(), 0);
  EXPECT_FALSE(service->timer().isActive());
}

TEST_F(KsGraphicsFrameItemTest, PaintsItsFillColourUnlessItIsTransparent) {
  KsGraphicsFrameItem frame;
  // A width of 10.4 paints to exactly 10 pixel columns, as the ink bounds below show.
  frame.resize(10.4, 10);
  paint_testing::Buffer clear(20, 20);
  frame.paint(&clear.painter());
  EXPECT_EQ(paint_testing::MaxAlpha(clear.image()), 0);
  frame.setFillColor(KsColor(143, 201, 151, 255));
  paint_testing::Buffer filled(20, 20);
  frame.paint(&filled.painter());
  EXPECT_EQ(paint_testing::InkBounds(filled.image()), QRect(0, 0, 10, 10));
  // 0xFF8FC997 is the fill colour (143, 201, 151, 255) written as ARGB.
  EXPECT_EQ(filled.pixel(5, 5), 0xFF8FC997u);
}
