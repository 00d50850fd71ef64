/*
 * Checks the push button. A new button is 60 x 20, with a background frame holding normal, hover
 * and pressed images, a content item the size of the button, and no text or icon. setImage sizes
 * the button to the image, and setStateImage adds an image for another state. setText creates one
 * text item inside the content and lays it out for the current direction. Clearing the icon
 * centres the text through anchors. While pressed, the content shifts by the press offset and
 * returns on any release.
 */
#include <gtest/gtest.h>

#include "scene/KsAnchors.h"
#include "support/DispatchRig.h"
#include "support/PaintFixture.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"

namespace {

class KsPushButtonTest : public paint_testing::PaintTest {};

}  // namespace

TEST_F(KsPushButtonTest, ANewButtonIsSixtyByTwentyAndShowsTheNormalImage) {
  KsPushButton button;
  EXPECT_EQ(button.objectName(), KsString(u"pushButton"));
  EXPECT_EQ(button.size(), KsSizeF(60, 20));
  const KsGraphicsFrameItem* frame = button.background();
  EXPECT_EQ(frame->margins().left, 3);
  for (const int state : {KsGraphicsFrameItem::Normal, KsGraphicsFrameItem::Hover, KsGraphicsFrameItem::Pressed}) {
    ASSERT_NE(frame->stateItem(state), nullptr) << state;
    EXPECT_FALSE(frame->stateItem(state)->pixmap().isNull()) << state;
  }
  EXPECT_TRUE(frame->stateItem(KsGraphicsFrameItem::Normal)->isVisible());
  EXPECT_EQ(button.contentItem()->geometry(), KsRectF(0, 0, 60, 20));
  EXPECT_EQ(button.textItem(), nullptr);
  EXPECT_EQ(button.iconItem(), nullptr);
}

TEST_F(KsPushButtonTest, SetImageGivesTheButtonTheImagesSizeAndSetStateImageAnotherState) {
  KsPushButton button;
  button.setImage(KsString(u"ksgui:close_normal.png"));
  // The close image is 44 x 22, and both the button and its content take that size.
  EXPECT_EQ(button.size(), KsSizeF(44, 22));
  EXPECT_EQ(button.contentItem()->size(), KsSizeF(44, 22));
  EXPECT_EQ(button.background()->stateItem(KsGraphicsFrameItem::Normal)->pixmap().size(), KsSize(44, 22));
  button.setStateImage(KsGraphicsFrameItem::Focus, KsString(u"ksgui:edit_focus.png"));
  ASSERT_NE(button.background()->stateItem(KsGraphicsFrameItem::Focus), nullptr);
  // The focus state gets an item of its own, holding the 22 x 22 edit image.
  EXPECT_EQ(button.background()->stateItem(KsGraphicsFrameItem::Focus)->pixmap().size(), KsSize(22, 22));
}

TEST_F(KsPushButtonTest, SetTextShowsItInOneItemLaidOutByTheCurrentLayout) {
  KsPushButton button;
  button.setText(KsString(u"OK"));
  KsGraphicsSimpleTextItem* text = button.textItem();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->parentItem(), button.contentItem());
  EXPECT_EQ(text->objectName(), KsString(u"text"));
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->rect(), text->textStyle().naturalRect(KsString(u"OK")));
  // A horizontal layout puts the text at the left edge, vertically centred on 20 / 2 = 10.
  EXPECT_EQ(text->x(), 0);
  EXPECT_NEAR(text->y() + text->height() / 2, 10, 1) << "vertically centred";

  button.setText(KsString(u"Cancel"));
  // Setting text again reuses the same item and does not add a second one.
  EXPECT_EQ(button.textItem(), text);
  EXPECT_EQ(text->text(), KsString(u"Cancel"));

  // A vertical layout moves the text to the top, horizontally centred on 60 / 2 = 30.
  button.setHorizontalLayout(false);
  EXPECT_EQ(text->y(), 0);
  EXPECT_NEAR(text->x() + text->width() / 2, 30, 1) << "horizontally centred";
}

TEST_F(KsPushButtonTest, ClearingTheIconCentresTheText) {
  KsPushButton button;
  button.clearIcon();
  button.setText(KsString(u"取消"));
  KsGraphicsSimpleTextItem* text = button.textItem();
  ASSERT_NE(text, nullptr);
  // With no icon the text is anchored to the centre of the content item.
  EXPECT_EQ(text->existingAnchors()->centerIn(), button.contentItem());
  EXPECT_NEAR(text->x() + text->width() / 2, 30, 1);
  EXPECT_NEAR(text->y() + text->height() / 2, 10, 1);
}

TEST_F(KsPushButtonTest, TheContentMovesByThePressOffsetWhileTheButtonIsDown) {
  scene_testing::DispatchRig rig;
  auto* button = new KsPushButton();
  button->setPos(100, 100);
  rig.scene.addItem(button);
  // (110, 105) falls on the button, which spans 100 to 160 by 100 to 120.
  rig.press(110, 105);
  // Pressing moves the content by (1, 1); the background reports pressed.
  EXPECT_EQ(button->contentItem()->geometry(), KsRectF(1, 1, 60, 20));
  EXPECT_TRUE(button->background()->isPressed());
  // A release far outside the button still ends the press and moves the content back.
  rig.release(300, 300);
  EXPECT_EQ(button->contentItem()->geometry(), KsRectF(0, 0, 60, 20)) << "a release elsewhere still lets go";
  EXPECT_FALSE(button->background()->isPressed());
}
