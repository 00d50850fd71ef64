/*
 * Keeps a value clamped to the range from minimum to maximum and sizes a child nine-grid chunk
 * from it. updateChunk runs after each value, range or margin change and on every geometry change,
 * so the chunk follows both the value and the bar's size. Only the chunk's width is set here.
 * setMinimum and setMaximum re-clamp the stored value through setValue.
 */
#include "widgets/KsProgressBar.h"

#include <algorithm>

#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"

namespace {

// At or below this maximum the chunk is left as it is, which keeps the division by m_maximum away
// from zero.
constexpr double kMinimumMaximum = 1e-6;

KsRttiObject* CreateBar() { return new KsProgressBar(); }

}  // namespace

const ClassRecord* KsProgressBar::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsProgressBar", ksTypeId("PSBR"), &CreateBar,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsProgressBar));
  return record;
}

KsProgressBar::KsProgressBar(KsGraphicsItem* parent) : KsWidgetItem(parent) {
  setObjectName(KsString(u"progressBar"));
  // Default size 120 x 22; the frame gets five state images with 3-pixel nine-grid margins.
  resize(120, 22);
  KsGraphicsFrameItem* frame = background();
  frame->setMargins(KsMargins(3, 3, 3, 3));
  frame->setStatePixmap(KsGraphicsFrameItem::Normal, KsString(u"ksgui:edit_normal.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Hover, KsString(u"ksgui:edit_hover.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Focus, KsString(u"ksgui:edit_focus.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Pressed, KsString(u"ksgui:edit_pressdown.png"));
  frame->setStatePixmap(KsGraphicsFrameItem::Disabled, KsString(u"ksgui:edit_disable.png"));
  // m_chunk is null until this line, and updateChunk returns early while it is.
  m_chunk = new KsGraphicsMarginsPixmapItem(this);
  m_chunk->setObjectName(KsString(u"rect"));
}

const ClassRecord* KsProgressBar::classRecord() const { return staticClassRecord(); }

KsVariant KsProgressBar::itemChange(int change, const KsVariant& value) {
  if (change == GeometryChange) updateChunk();
  return KsWidgetItem::itemChange(change, value);
}

void KsProgressBar::setValue(double value) {
  // If the minimum exceeds the maximum, the result is the maximum.
  m_value = std::min(std::max(value, m_minimum), m_maximum);
  updateChunk();
}

void KsProgressBar::setMinimum(double minimum) {
  m_minimum = minimum;
  setValue(m_value);
}

void KsProgressBar::setMaximum(double maximum) {
  m_maximum = maximum;
  setValue(m_value);
}

void KsProgressBar::setChunkMargins(int left, int top, int right, int bottom) {
  m_chunkMargins = KsMargins(left, top, right, bottom);
  updateChunk();
}

void KsProgressBar::setChunkImage(const KsString& resourceName) {
  m_chunk->setPixmap(resourceName);
  // setPixmap resized the chunk to the image, so its width is again the image's until the next
  // updateChunk.
  m_chunk->setMargins(KsMargins(1, 0, 10, 0));
}

void KsProgressBar::updateChunk() {
  if (m_chunk == nullptr || !(m_maximum > kMinimumMaximum)) return;
  const KsRect bar = boundingRect().toRect();
  const int left = bar.left + m_chunkMargins.left;
  const int right = bar.right - m_chunkMargins.right;
  // Edges are inclusive. For a 120-wide bar from 0 to 119 with margins of 2, left is 2, right is
  // 117 and available is 116.
  const int available = right - left + 1;
  // Margins that leave no width or no height leave the chunk unchanged.
  if (available <= 0 || (bar.bottom - m_chunkMargins.bottom) - (bar.top + m_chunkMargins.top) < 0) return;
  // Truncated toward zero: 116 * 0.33 / 1 = 38.28 gives 38, and a value of 0.5 gives 58.
  const int width = m_mode == kProportional ? ksTruncate(available * m_value / m_maximum) : available;
  m_chunk->setWidth(width);
}
