/*
 * Builds the pieces that the uninstaller's windows share: the window's size, icon and title,
 * anchoring helpers, resource images, styled text, and buttons drawn from state images. Each item
 * is created with new under the parent item it is given. Images and buttons name their pictures as
 * "uninstall:" resources, which setUpWindow registers.
 */
#include "VeyoWindowParts.h"

#include "UninstallResources.h"
#include "paint/KsPixmap.h"
#include "paint/KsTextStyle.h"
#include "resource/KsUrl.h"
#include "scene/KsAnchors.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"
#include "window/KsFrameWindow.h"

namespace veyo_window {

namespace {

// A picture's file name gets the resource prefix: "normal_close.png" becomes
// "uninstall:normal_close.png".
KsString ResourceName(const char16_t* name) { return KsString(u"uninstall:") + KsString(name); }

// The button takes the normal image's size.
KsPushButton* MakeImageButton(KsGraphicsItem* parent, const char16_t* normal, const char16_t* hover,
                              const char16_t* pressed) {
  auto* button = new KsPushButton(parent);
  button->setImage(ResourceName(normal));
  // Hover and pressed each get their own picture; the normal one is shown otherwise.
  button->setStateImage(KsGraphicsFrameItem::Hover, ResourceName(hover));
  button->setStateImage(KsGraphicsFrameItem::Pressed, ResourceName(pressed));
  return button;
}

}  // namespace

void setUpWindow(KsFrameWindow* window, int width, int height) {
  // Set before the window's items are made, so their text uses 12 pixels unless they set their own
  // size.
  KsTextStyle::setDefaultPixelSize(12);
  registerUninstallResources();
  // The window starts at the origin with the given size, and cannot be resized afterwards.
  window->setGeometry(0, 0, width, height);
  window->setIcon(kUninstallIconId);
  window->setTitle(kTitle);
  window->setCaptionArea(KsFrameWindow::CaptionArea);
  window->setAttribute(KsFrameWindow::Resizable, false);
}

void anchorToEdges(KsGraphicsItem* item, KsGraphicsItem* target, bool bottom) {
  KsAnchors* anchors = item->anchors();
  // Top, left and right follow the target, so the item spans the target's width; with `bottom` it
  // covers the target whole.
  anchors->setTop(topOf(target));
  anchors->setLeft(leftOf(target));
  anchors->setRight(rightOf(target));
  if (bottom) anchors->setBottom(bottomOf(target));
}

void anchorTopLeft(KsGraphicsItem* item, KsGraphicsItem* target, double left, double top) {
  KsAnchors* anchors = item->anchors();
  anchors->setLeft(leftOf(target));
  // The offsets are margins from the target's edges: left 20 and top 40 put the item 20 pixels
  // right of and 40 pixels below the target's top-left corner.
  anchors->setLeftMargin(left);
  anchors->setTop(topOf(target));
  anchors->setTopMargin(top);
}

KsGraphicsPixmapItem* makeImage(KsGraphicsItem* parent, const char16_t* name) {
  auto* image = new KsGraphicsPixmapItem(parent);
  image->setPixmap(KsPixmap::fromUrl(KsUrl(ResourceName(name))));
  return image;
}

KsGraphicsSimpleTextItem* makeText(KsGraphicsItem* parent, const KsString& text, int style, const KsColor& colour,
                                   int pixelSize) {
  auto* item = new KsGraphicsSimpleTextItem(parent);
  // The style is copied, changed and set back, so it keeps everything except its style, colour and
  // size.
  KsTextStyle textStyle = item->textStyle();
  textStyle.setStyle(style);
  textStyle.setColor(colour);
  textStyle.setPixelSize(pixelSize);
  item->setTextStyle(textStyle);
  item->setText(text);
  return item;
}

CaptionButtons makeCaptionButtons(KsGraphicsItem* header) {
  // The close button sits at the header's right edge, 2 pixels below its top.
  KsPushButton* close = MakeImageButton(header, u"normal_close.png", u"hover_close.png", u"press_close.png");
  close->anchors()->setTop(topOf(header));
  close->anchors()->setTopMargin(2);
  close->anchors()->setRight(rightOf(header));
  KsPushButton* minimise = MakeImageButton(header, u"min_normal.png", u"min_hover.png", u"min_press.png");
  minimise->anchors()->setRight(leftOf(close));
  minimise->anchors()->setRightMargin(-2);
  minimise->anchors()->setTop(topOf(header));
  minimise->anchors()->setTopMargin(2);
  return {close, minimise};
}

KsPushButton* makeTextButton(KsGraphicsItem* parent, const KsString& text) {
  KsPushButton* button = MakeImageButton(parent, u"button_normal.png", u"button_hover.png", u"button_click.png");
  // The button keeps its state images; the icon is cleared so that only the text shows on them.
  button->clearIcon();
  button->setText(text);
  return button;
}

}  // namespace veyo_window
