/*
 * Registers the progress bar for widget XML. Each setter stores its value and repaints, and paint
 * draws a frame filled from the left by fraction() of its width in the pen colour.
 */
#include "uiforge/DuiProgressBar.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiProgressBar", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiProgressBar(parent); });
}

DuiProgressBar::DuiProgressBar(QGraphicsItem* parent) : DuiWidget(parent) {}

void DuiProgressBar::setValue(int value) {
  m_value = value;
  update();
}

void DuiProgressBar::setMinimum(int minimum) {
  m_minimum = minimum;
  update();
}

void DuiProgressBar::setMaximum(int maximum) {
  m_maximum = maximum;
  update();
}

qreal DuiProgressBar::fraction() const {
  // An empty or inverted range, such as minimum 5 and maximum 5, would divide by zero or run
  // backwards.
  if (m_maximum <= m_minimum) return 0;
  // Example: a value of 30 in the range 0 to 200 gives 0.15; a value of 250 gives 1.25, which the
  // bound below clamps to 1.
  const qreal done = (qreal(m_value) - m_minimum) / (qreal(m_maximum) - m_minimum);
  return qBound(qreal(0), done, qreal(1));
}

void DuiProgressBar::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  const QRectF frame = rect().adjusted(0, 0, -1, -1);
  painter->drawRect(frame);
  painter->fillRect(QRectF(frame.topLeft(), QSizeF(frame.width() * fraction(), frame.height())), painter->pen().color());
}
