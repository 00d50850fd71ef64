#include "text/KsCharFormat.h"

#include "paint/KsPainter.h"

namespace {

KsRttiObject* CreateFormat() { return new KsCharFormat(); }

KsString TextOf(const char16_t* units, int count) {
  return units != nullptr && count > 0 ? KsString(units, count) : KsString();
}

}  // namespace

const ClassRecord* KsCharFormat::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsCharFormat", ksTypeId("CFMT"), &CreateFormat,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsCharFormat));
  return record;
}

const ClassRecord* KsCharFormat::classRecord() const { return staticClassRecord(); }

KsSizeF KsCharFormat::measure(const KsString& text) const { return m_style.naturalRect(text).size(); }

KsSizeF KsCharFormat::measureChars(const char16_t* units, int count) const { return measure(TextOf(units, count)); }

KsSizeF KsCharFormat::measureChar(char16_t unit) const { return measure(KsString(unit)); }

void KsCharFormat::draw(KsPainter* painter, const KsRectF& rect, const KsString& text) const {
  if (painter == nullptr || !(rect.width > 0) || !(rect.height > 0)) return;
  painter->drawText(rect, text, m_style);
}

void KsCharFormat::drawChars(KsPainter* painter, const KsPointF& point, const char16_t* units, int count) const {
  const KsString text = TextOf(units, count);
  const KsSizeF size = measure(text);
  const KsPoint at = point.toPoint();
  draw(painter, KsRectF(at.x, at.y, ksRound(size.width), ksRound(size.height)), text);
}

void KsCharFormat::drawChar(KsPainter* painter, const KsPointF& point, char16_t unit) const {
  drawChars(painter, point, &unit, 1);
}
