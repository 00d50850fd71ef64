/*
 * Tests KsWidgetItem's defaults and how it reacts to input fed through a DispatchRig, whose move,
 * press and release calls deliver pointer events at scene coordinates to the items in its scene.
 * Apart from the first test, each test places a widget with setGeometry and adds it to the rig's
 * scene. It then watches the widget's background frame, the cursor manager, or a receiver
 * connected through the widget's event signals.
 */
#include <gtest/gtest.h>

#include "core/KsEventSignalDispatch.h"
#include "scene/KsCursorManager.h"
#include "scene/KsWidgetEventHandler.h"
#include "support/DispatchRig.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "window/KsWidgetItem.h"

using scene_testing::DispatchRig;

TEST(KsWidgetItemTest, ANewWidgetTakesClicksHoverAndFocusAndHasABackgroundThatFillsIt) {
  KsWidgetItem widget;
  for (const KsGraphicsItem::Flag flag :
       {KsGraphicsItem::Focusable, KsGraphicsItem::AcceptsHover, KsGraphicsItem::StopsClickFocus,
        KsGraphicsItem::BlocksInputBelow, KsGraphicsItem::ChildrenInShape, KsGraphicsItem::HasNoContents,
        KsGraphicsItem::Accessible}) {
    EXPECT_TRUE(widget.hasFlag(flag)) << flag;
  }
  EXPECT_FALSE(widget.hasFlag(KsGraphicsItem::Movable));
  EXPECT_EQ(widget.focusPolicy(), KsGraphicsItem::ClickFocus);
  EXPECT_EQ(widget.acceptedMouseButtons(), 1);
  EXPECT_EQ(widget.captionMode(), KsWidgetItem::ClientArea);
  ASSERT_NE(widget.background(), nullptr);
  EXPECT_EQ(widget.background()->parentItem(), &widget);
  EXPECT_EQ(widget.background()->objectName(), KsString(u"background"));
  EXPECT_NE(ksCast<KsWidgetEventHandler>(widget.eventHandler()), nullptr);
  EXPECT_NE(widget.eventSignals(), nullptr);

  widget.setGeometry(10, 20, 60, 30);
  // The background lies in the widget's own coordinates: a widget at (10, 20), 60 x 30, gets a
  // background at (0, 0) of the same size.
  EXPECT_EQ(widget.background()->geometry(), KsRectF(0, 0, 60, 30));
  widget.setCaptionArea(KsWidgetItem::CaptionArea);
  EXPECT_EQ(widget.captionMode(), KsWidgetItem::CaptionArea);
}

TEST(KsWidgetItemTest, TheBackgroundFollowsPressesHoverAndFocus) {
  DispatchRig rig;
  auto* widget = new KsWidgetItem();
  widget->setGeometry(10, 10, 50, 20);
  rig.scene.addItem(widget);
  KsGraphicsFrameItem* frame = widget->background();

  // The widget spans x 10 to 60 and y 10 to 30, so (20, 15) is inside and (200, 200) is outside;
  // pressing outside is what takes the focus away.
  rig.move(20, 15);
  EXPECT_TRUE(frame->isHovered());
  rig.press(20, 15);
  EXPECT_TRUE(frame->isPressed());
  EXPECT_TRUE(frame->isFocused()) << "click focus";
  rig.release(20, 15);
  EXPECT_FALSE(frame->isPressed());
  rig.move(200, 200);
  EXPECT_FALSE(frame->isHovered());
  rig.press(200, 200);
  EXPECT_FALSE(frame->isFocused());
}

TEST(KsWidgetItemTest, AMovableWidgetShowsThePointingHandWhileHovered) {
  DispatchRig rig;
  auto* widget = new KsWidgetItem();
  widget->setGeometry(0, 0, 50, 20);
  widget->setFlag(KsGraphicsItem::Movable);
  rig.scene.addItem(widget);
  KsCursorManager* cursors = KsCursorManager::instance();
  // Resetting the shape to 0 first means that 13 can only come from hovering the widget, and the
  // move to (100, 100), outside the 50 x 20 widget, must put 0 back.
  cursors->setCursorShape(0);
  rig.move(10, 10);
  EXPECT_EQ(cursors->current()->shape, 13);
  rig.move(100, 100);
  EXPECT_EQ(cursors->current()->shape, 0);
}

TEST(KsWidgetItemTest, ReceiversConnectedThroughTheEventSignalsSeeTheWidgetsEvents) {
  struct Receiver : KsTrackable {
    void clicked(KsGraphicsItem* item, KsEvent*) { clickedItems.push_back(item); }
    std::vector<KsGraphicsItem*> clickedItems;
  } receiver;
  DispatchRig rig;
  auto* widget = new KsWidgetItem();
  widget->setGeometry(0, 0, 50, 20);
  rig.scene.addItem(widget);
  widget->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), &receiver, &Receiver::clicked);
  rig.press(5, 5);
  rig.release(6, 6);
  EXPECT_EQ(receiver.clickedItems, std::vector<KsGraphicsItem*> {widget});
  rig.press(5, 5);
  // A click needs both the press and the release inside the widget: (6, 6) is inside, but x = 70
  // is past the right edge of the 50-wide widget.
  rig.release(70, 6);
  EXPECT_EQ(receiver.clickedItems.size(), 1u) << "released outside: no click";
}
