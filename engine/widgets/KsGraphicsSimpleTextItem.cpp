/*
 * Holds a text and a text style and draws the text into the bounding rectangle. Changes that
 * affect measurement (text, style, pixel size) go through resizeToText, which sets the rectangle
 * to the style's natural rectangle for the current text. A colour change only repaints, and
 * setTextAndRect skips measurement, so a later setText, setTextStyle or setPixelSize replaces the
 * rectangle it gave.
 */
#include "widgets/KsGraphicsSimpleTextItem.h"

#include "paint/KsPainter.h"

namespace {

KsRttiObject* CreateItem() { return new KsGraphicsSimpleTextItem(); }

}  // namespace

const ClassRecord* KsGraphicsSimpleTextItem::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsGraphicsSimpleTextItem", ksTypeId("GSTM"), &CreateItem, KsGraphicsItem::staticClassRecord(),
                      sizeof(KsGraphicsSimpleTextItem));
  return record;
}

KsGraphicsSimpleTextItem::KsGraphicsSimpleTextItem(KsGraphicsItem* parent, KsGraphicsScene* scene)
    : KsGraphicsItem(parent, scene) {}

const ClassRecord* KsGraphicsSimpleTextItem::classRecord() const { return staticClassRecord(); }

void KsGraphicsSimpleTextItem::paint(KsPainter* painter) { painter->drawText(boundingRect(), m_text, m_style); }

void KsGraphicsSimpleTextItem::setText(const KsString& text) {
  m_text = text;
  resizeToText();
}

void KsGraphicsSimpleTextItem::setTextAndRect(const KsString& text, const KsRectF& rect) {
  m_text = text;
  setRect(rect);
  update();
}

void KsGraphicsSimpleTextItem::setTextStyle(const KsTextStyle& style) {
  m_style = style;
  resizeToText();
}

void KsGraphicsSimpleTextItem::setPixelSize(int pixelSize) {
  m_style.setPixelSize(pixelSize);
  resizeToText();
}

void KsGraphicsSimpleTextItem::setColor(const KsColor& color) {
  m_style.setColor(color);
  update();
}

void KsGraphicsSimpleTextItem::resizeToText() {
  // Measured with the current style, which is why the setters change m_style before calling this.
  setRect(m_style.naturalRect(m_text));
  update();
}
