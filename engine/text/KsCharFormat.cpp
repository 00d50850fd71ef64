/*
 * Measures text through the style's natural rectangle and draws it with the painter. The
 * single-character and unit-array variants turn their input into a KsString and go through
 * measure() and draw(), so a subclass that replaces those two changes every path. Measured sizes
 * are cached per format, and the cache is emptied when the style changes or when it reaches
 * kMeasuredLimit entries.
 */
#include "text/KsCharFormat.h"

#include "paint/KsPainter.h"

namespace {

// Enough for the fragments of a long text and the prefixes its carets measure.
constexpr std::size_t kMeasuredLimit = 1024;

KsRttiObject* CreateFormat() { return new KsCharFormat(); }

KsString TextOf(const char16_t* units, int count) {
  // A null pointer or a count of 0 or less gives an empty string. For example,
  // measureChars(nullptr, 5) measures the empty text.
  return units != nullptr && count > 0 ? KsString(units, count) : KsString();
}

}  // namespace

const ClassRecord* KsCharFormat::staticClassRecord() {
  // The record is made on the first call, names KsRttiObject's record as its base, and gives
  // CreateFormat as the factory.
  static const ClassRecord* record = new ClassRecord("KsCharFormat", ksTypeId("CFMT"), &CreateFormat,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsCharFormat));
  return record;
}

const ClassRecord* KsCharFormat::classRecord() const { return staticClassRecord(); }

KsSizeF KsCharFormat::measure(const KsString& text) const {
  const auto known = m_measured.find(text);
  if (known != m_measured.end()) return known->second;
  // When the cache is full it is emptied entirely rather than one entry at a time, so the 1025th
  // distinct text starts a fresh cache.
  if (m_measured.size() >= kMeasuredLimit) m_measured.clear();
  const KsSizeF size = m_style.naturalRect(text).size();
  m_measured.emplace(text, size);
  return size;
}

KsSizeF KsCharFormat::measureChars(const char16_t* units, int count) const { return measure(TextOf(units, count)); }

KsSizeF KsCharFormat::measureChar(char16_t unit) const { return measure(KsString(unit)); }

void KsCharFormat::setTextStyle(const KsTextStyle& style) {
  m_style = style;
  // Sizes measured in the old style no longer hold.
  m_measured.clear();
}

void KsCharFormat::draw(KsPainter* painter, const KsRectF& rect, const KsString& text) const {
  // The !(x > 0) form also rejects NaN sizes.
  if (painter == nullptr || !(rect.width > 0) || !(rect.height > 0)) return;
  painter->drawText(rect, text, m_style);
}

void KsCharFormat::drawChars(KsPainter* painter, const KsPointF& point, const char16_t* units, int count) const {
  const KsString text = TextOf(units, count);
  const KsSizeF size = measure(text);
  const KsPoint at = point.toPoint();
  // Width and height go through ksRound. A text whose measured width rounds to 0 yields an empty
  // rectangle, which draw() ignores.
  draw(painter, KsRectF(at.x, at.y, ksRound(size.width), ksRound(size.height)), text);
}

void KsCharFormat::drawChar(KsPainter* painter, const KsPointF& point, char16_t unit) const {
  drawChars(painter, point, &unit, 1);
}
