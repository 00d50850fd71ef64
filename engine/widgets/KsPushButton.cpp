/*
 * Builds a push button from a background frame item, whose state images come from the theme, and
 * one child content item that fills the button. The content holds an icon and a text, both
 * optional, and anchors them one after the other. The constructor fixes the button's size from the
 * normal image and wires mouse down and up to pressContent. The text item is created lazily by
 * ensureTextItem. Every change to the layout or the icon goes through setHorizontalLayout, which
 * re-anchors whichever of the icon and text exist.
 */
#include "widgets/KsPushButton.h"

#include "paint/KsPixmap.h"
#include "resource/KsUrl.h"
#include "scene/KsAnchors.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsMouseEvents.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"

namespace {

// Factory for the class record, so the type system can create a button with no parent.
KsRttiObject* CreateButton() { return new KsPushButton(); }

// Anchors an item's leading edge (left when horizontal, top otherwise) to the given line of
// startItem, and centres it across the other axis on the content item. The icon and the text
// therefore share one centre line.
void AnchorTo(KsAnchors* anchors, bool horizontal, KsGraphicsItem* startItem, int startLine, KsGraphicsItem* content) {
  if (horizontal) {
    anchors->setLeft(KsAnchorLine(startItem, startLine));
    anchors->setVerticalCenter(KsAnchorLine(content, KsAnchorLine::VerticalCenter));
  } else {
    anchors->setTop(KsAnchorLine(startItem, startLine));
    anchors->setHorizontalCenter(KsAnchorLine(content, KsAnchorLine::HorizontalCenter));
  }
}

}  // namespace

// The record is built once, on the first call, and chained to KsWidgetItem's record as its base.
// Each later call returns the same pointer.
const ClassRecord* KsPushButton::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsPushButton", ksTypeId("PBTN"), &CreateButton,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsPushButton));
  return record;
}

// At this point m_icon and m_text are null, so the setHorizontalLayout call below only stores the
// flag. Items that are added later read that flag.
KsPushButton::KsPushButton(KsGraphicsItem* parent) : KsWidgetItem(parent) {
  setObjectName(KsString(u"pushButton"));
  KsGraphicsFrameItem* frame = background();
  frame->setMargins(KsMargins(3, 3, 3, 3));
  frame->setStatePixmap(KsGraphicsFrameItem::Normal, KsString(u"ksgui:btn_4word_normal.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Hover, KsString(u"ksgui:btn_4word_hover.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Pressed, KsString(u"ksgui:btn_4word_pushed.png"));
  // Sets the button's rect to the normal image's pixel size and installs that pixmap as the Normal
  // state.
  setImage(KsString(u"ksgui:btn_4word_normal.png"));
  m_content = new KsGraphicsItem(this);
  // Filling the button through anchors is what lets pressContent shift the content by moving
  // margins, without changing its size.
  m_content->anchors()->setFill(this);
  setHorizontalLayout(true);
  // Both handlers cast the item they receive, so they act only when that item is a KsPushButton.
  eventHandler()->connect(KsMouseDownEvent::staticClassRecord(), [](KsGraphicsItem* item, KsEvent*) {
    if (auto* button = ksCast<KsPushButton>(item)) button->pressContent(true);
  });
  eventHandler()->connect(KsMouseUpEvent::staticClassRecord(), [](KsGraphicsItem* item, KsEvent*) {
    if (auto* button = ksCast<KsPushButton>(item)) button->pressContent(false);
  });
}

const ClassRecord* KsPushButton::classRecord() const { return staticClassRecord(); }

void KsPushButton::setStateImage(int state, const KsString& resourceName) {
  background()->setStatePixmap(state, resourceName);
}

void KsPushButton::setImage(const KsString& resourceName) {
  // The rect takes the pixmap's own width and height, so an 80×24 image gives a button rect of (0,
  // 0, 80, 24).
  const KsPixmap pixmap = KsPixmap::fromUrl(KsUrl(resourceName));
  setRect(KsRectF(0, 0, pixmap.width(), pixmap.height()));
  background()->setStatePixmap(KsGraphicsFrameItem::Normal, pixmap);
}

KsGraphicsSimpleTextItem* KsPushButton::ensureTextItem() {
  // Repeated calls return the same item, so the text is never duplicated.
  if (m_text != nullptr) return m_text;
  m_text = new KsGraphicsSimpleTextItem(m_content);
  // Stays hidden until setText shows it, so a text item made only by clearIcon draws nothing until
  // text arrives.
  m_text->hide();
  m_text->setObjectName(KsString(u"text"));
  // Anchors the new item according to the current layout, after the icon if there is one and
  // otherwise at the content's start.
  setHorizontalLayout(m_horizontal);
  return m_text;
}

void KsPushButton::setText(const KsString& text) {
  KsGraphicsSimpleTextItem* item = ensureTextItem();
  item->setText(text);
  item->show();
}

void KsPushButton::clearIcon() {
  delete m_icon;
  m_icon = nullptr;
  // May create the text item, which is first anchored by layout. Its anchors are then replaced by
  // centring. A later setHorizontalLayout call, with no icon, anchors it back to the content's
  // start.
  KsGraphicsSimpleTextItem* item = ensureTextItem();
  item->clearAnchors();
  item->anchors()->setCenterIn(m_content);
}

void KsPushButton::setHorizontalLayout(bool horizontal) {
  m_horizontal = horizontal;
  // iconEnd is the icon's trailing edge, where the text begins when an icon is present.
  const int contentStart = horizontal ? KsAnchorLine::Left : KsAnchorLine::Top;
  const int iconEnd = horizontal ? KsAnchorLine::Right : KsAnchorLine::Bottom;
  if (m_icon != nullptr) {
    m_icon->clearAnchors();
    AnchorTo(m_icon->anchors(), horizontal, m_content, contentStart, m_content);
  }
  if (m_text != nullptr) {
    m_text->clearAnchors();
    if (m_icon != nullptr) {
      AnchorTo(m_text->anchors(), horizontal, m_icon, iconEnd, m_content);
    } else {
      AnchorTo(m_text->anchors(), horizontal, m_content, contentStart, m_content);
    }
  }
}

// The left and right margins move by x and −x, and the top and bottom by y and −y, so the filled
// content shifts without resizing. With the offset (1, 1), a press puts the content 1 unit right
// and 1 unit down, and a release sets all four margins back to 0.
void KsPushButton::pressContent(bool pressed) {
  const double x = pressed ? m_pressOffset.x : 0.0;
  const double y = pressed ? m_pressOffset.y : 0.0;
  KsAnchors* anchors = m_content->anchors();
  anchors->setLeftMargin(x);
  anchors->setRightMargin(-x);
  anchors->setTopMargin(y);
  anchors->setBottomMargin(-y);
}
