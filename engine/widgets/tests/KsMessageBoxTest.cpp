/*
 * Checks the message box from build to close. It covers its parent, centres a 320 x 180 panel with
 * a border 5 pixels wider, and lays out its buttons in a 40-high bar at the bottom. The flash
 * value shows or hides the border by its parity. A button click hides the box, reports that button
 * in a KsMessageBoxEvent and deletes the box on the next deferred-work flush. A click outside the
 * panel starts a single flash animation. BoxRig places the box in a real scene behind a
 * DispatchRig, so clicks go through the scene's dispatch as the user's would.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animation/KsAbstractAnimation.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsEventSignalDispatch.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsWidgetEvents.h"
#include "support/DispatchRig.h"
#include "support/FakeAnimationClock.h"
#include "support/PaintFixture.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsMessageBox.h"
#include "widgets/KsPushButton.h"

using scene_testing::DispatchRig;

namespace {

class KsMessageBoxTest : public paint_testing::PaintTest {};

// A 400 x 300 item in a dispatch rig, covered by a message box that shows.
struct BoxRig {
  // The window is added to the scene before the box is made as its child. The receiver listens for
  // KsMessageBoxEvent and records each event's result.
  BoxRig() {
    window->setGeometry(0, 0, 400, 300);
    rig.scene.addItem(window);
    box = new KsMessageBox(window);
    box->show();
    box->eventSignals()->connect(KsMessageBoxEvent::staticClassRecord(), &receiver, &Receiver::closed);
  }
  void click(const KsGraphicsItem* item) {
    // Clicks at the item's centre mapped to scene coordinates, truncated to whole pixels.
    const KsPointF centre = item->mapToScene(KsPointF(item->width() / 2, item->height() / 2));
    rig.press(static_cast<int>(centre.x), static_cast<int>(centre.y));
    rig.release(static_cast<int>(centre.x), static_cast<int>(centre.y));
  }

  struct Receiver : KsTrackable {
    // Stores the result carried by each close event, which the tests compare with the clicked
    // button.
    void closed(KsGraphicsItem*, KsEvent* event) { results.push_back(static_cast<KsMessageBoxEvent*>(event)->result()); }
    std::vector<KsGraphicsItem*> results;
  } receiver;
  DispatchRig rig;
  KsGraphicsItem* window = new KsGraphicsItem();
  KsMessageBox* box;
};

}  // namespace

TEST_F(KsMessageBoxTest, ABoxCoversItsParentWithAPanelCentredInIt) {
  KsGraphicsItem window;
  window.setGeometry(0, 0, 400, 300);
  auto* box = new KsMessageBox(&window);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(box->zValue(), 10);
  EXPECT_EQ(box->captionMode(), KsWidgetItem::ParentDecides);
  EXPECT_EQ(box->geometry(), KsRectF(0, 0, 400, 300));
  // A 320 x 180 panel centred in 400 x 300 starts at ((400 - 320) / 2, (300 - 180) / 2) = (40,
  // 60).
  EXPECT_EQ(box->panel()->geometry(), KsRectF(40, 60, 320, 180));
  EXPECT_TRUE(box->panel()->hasFlag(KsGraphicsItem::ClipsChildrenToShape));
  EXPECT_NE(box->panel()->clipRegion(), nullptr);
  EXPECT_EQ(box->border()->geometry(), KsRectF(35, 55, 330, 190)) << "5 pixels beyond the panel";
  EXPECT_EQ(box->border()->objectName(), KsString(u"border"));
  // The background fills the panel in the panel's own coordinates.
  EXPECT_EQ(box->backgroundItem()->geometry(), KsRectF(0, 0, 320, 180));

  KsPushButton* ok = box->button(KsMessageBox::OkButton);
  KsPushButton* cancel = box->button(KsMessageBox::CancelButton);
  KsPushButton* close = box->button(KsMessageBox::CloseButton);
  // Only the three button types used here give a button; 3 gives null.
  EXPECT_EQ(box->button(3), nullptr);
  ASSERT_TRUE(ok != nullptr && cancel != nullptr && close != nullptr);
  EXPECT_EQ(ok->objectName(), KsString(u"ok"));
  EXPECT_EQ(cancel->objectName(), KsString(u"cancle"));
  EXPECT_EQ(close->objectName(), KsString(u"closed"));
  EXPECT_EQ(ok->textItem()->text(), KsString(u"OK"));
  EXPECT_EQ(cancel->textItem()->text(), KsString(u"Cancle"));
  const auto right = [](const KsGraphicsItem* item) { return item->mapToScene(KsPointF(item->width(), 0)).x; };
  const auto left = [](const KsGraphicsItem* item) { return item->mapToScene(KsPointF(0, 0)).x; };
  // Cancel ends 20 pixels inside the panel's right edge at 360, so at 340, and OK ends 20 pixels
  // left of Cancel.
  EXPECT_EQ(right(cancel), 40 + 320 - 20);
  EXPECT_EQ(right(ok), left(cancel) - 20);
  EXPECT_EQ(close->size(), KsSizeF(44, 22));
  EXPECT_EQ(close->mapToScene(KsPointF(0, 0)), KsPointF(40 + 320 - 44, 60));
  // The bar spans rows 200 to 240 of the scene; a 20-high button centred in it starts 10 below its
  // top.
  EXPECT_EQ(ok->mapToScene(KsPointF(0, 0)).y, 60 + 180 - 40 + 10) << "vertically centred in the 40-high bar";

  box->contentTextItem()->setText(KsString(u"确定卸载Veyo吗？"));
  const KsPointF text = box->contentTextItem()->mapToScene(KsPointF(box->contentTextItem()->width() / 2, 0));
  // The panel's centre is at 40 + 320 / 2 = 200; the tolerance is one pixel.
  EXPECT_NEAR(text.x, 40 + 160, 1) << "the row is centred; an empty icon takes no room in it";
}

TEST_F(KsMessageBoxTest, TheBorderShowsExactlyWhileTheFlashValueIsEven) {
  KsMessageBox box;
  // Odd values hide the border and even ones show it, zero and negatives included: -2 shows it and
  // -1 hides it.
  const std::vector<std::pair<int, bool>> cases = {{3, false}, {-2, true}, {-1, false}, {30, true}, {0, true}};
  for (const auto& [value, shown] : cases) {
    box.setFlash(value);
    EXPECT_EQ(box.border()->isVisible(), shown) << value;
  }
  // Setting by name reaches setFlash through the class property, and reading by name returns the
  // same value.
  box.setProperty(KsString(u"flash"), KsVariant(7));
  EXPECT_EQ(box.flash(), 7) << "through the class property";
  EXPECT_EQ(box.property(KsString(u"flash")).exactInt(), 7);
}

TEST_F(KsMessageBoxTest, AButtonClickHidesTheBoxNamesTheButtonAndDeletesTheBoxLater) {
  // Each button gets a fresh rig, because the first click deletes the box.
  for (const int type : {KsMessageBox::CloseButton, KsMessageBox::OkButton, KsMessageBox::CancelButton}) {
    BoxRig rig;
    KsPushButton* button = rig.box->button(type);
    // The guarded pointer turns null once the box is deleted, so it can tell a deferred delete
    // from one that never happens.
    const KsGuardedPtr alive(rig.box);
    rig.click(button);
    EXPECT_EQ(rig.receiver.results, std::vector<KsGraphicsItem*> {button}) << type;
    EXPECT_FALSE(rig.box->isVisible());
    // The box is still alive after the click; it goes only when the deferred work is flushed.
    ASSERT_TRUE(alive);
    KsDeferredWorkService::instance()->flush();
    EXPECT_FALSE(alive);
  }
}

TEST_F(KsMessageBoxTest, AClickOutsideThePanelFlashesTheBorderOnceAtATime) {
  // The flash animation's time moves only when clock.advance is called, so each step can be
  // checked.
  animation_testing::FakeAnimationClock clock;
  BoxRig rig;
  // (10, 10) lies outside the panel, which spans 40 to 360 by 60 to 240.
  rig.rig.press(10, 10);
  rig.rig.release(10, 10);
  ASSERT_EQ(rig.box->animations().size(), 1u);
  const KsAbstractAnimation* flash = rig.box->animations()[0];
  // The flash starts at 1, which is odd, so the border hides at once.
  EXPECT_EQ(rig.box->flash(), 1);
  EXPECT_FALSE(rig.box->border()->isVisible());

  clock.advance(500);
  // Halfway through the 1000 ms run the value is 1 + 29 * 0.5 = 15.5, truncated to 15.
  EXPECT_EQ(rig.box->flash(), 15) << "1 + 29 * 0.5, truncated";
  rig.rig.press(390, 290);
  rig.rig.release(390, 290);
  EXPECT_EQ(rig.box->animations(), std::vector<KsAbstractAnimation*> {const_cast<KsAbstractAnimation*>(flash)})
      << "a second click does not restart it";
  EXPECT_EQ(rig.box->flash(), 15);

  clock.advance(500);
  // At the end the value is 30, which is even, so the border is shown.
  EXPECT_EQ(rig.box->flash(), 30);
  EXPECT_TRUE(rig.box->border()->isVisible());
  // Clicks outside the panel never close the box or send a result.
  EXPECT_TRUE(rig.receiver.results.empty());
}
