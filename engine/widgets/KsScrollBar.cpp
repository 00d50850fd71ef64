/*
 * Builds a scroll bar from a background track and a push-button thumb, with a value held in
 * [m_minimum, m_maximum]. Every change to the value goes through placeThumb and then
 * scrollContent. placeThumb puts the thumb at its margin plus trackLength() × value. scrollContent
 * passes the value, as a fraction of the range, to the parent scroll area. Drags on the thumb, and
 * presses and wheel turns handled by KsScrollBarEventHandler, all end up in stepForward or
 * stepBackward.
 */
#include "widgets/KsScrollBar.h"

#include <algorithm>
#include <cmath>

#include "scene/KsAnchors.h"
#include "scene/KsDragEvents.h"
#include "scene/KsItemEventHandler.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollArea.h"
#include "widgets/KsScrollBarEventHandler.h"

namespace {

constexpr double kTiny = 0.00001;

KsRttiObject* CreateBar() { return new KsScrollBar(); }

}  // namespace

const ClassRecord* KsScrollBar::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsScrollBar", ksTypeId("SLBR"), &CreateBar,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsScrollBar));
  return record;
}

// m_area is null when the parent is not a scroll area, and scrollContent then does nothing.
KsScrollBar::KsScrollBar(KsGraphicsItem* parent) : KsWidgetItem(parent), m_area(ksCast<KsScrollArea>(parent)) {
  KsGraphicsFrameItem* track = background();
  track->setStatePixmap(KsGraphicsFrameItem::Normal, KsString(u"ksgui:scroll_bk.png"));
  track->setMargins(KsMargins(0, 3, 0, 3));
  // The bar's thickness is the width of the track's normal image.
  m_thickness = track->stateItem(KsGraphicsFrameItem::Normal)->pixmap().width();

  m_thumb = new KsPushButton(this);
  m_thumb->setObjectName(KsString(u"thumb"));
  m_thumb->setFlag(Movable);
  m_thumb->setStateImage(KsGraphicsFrameItem::Normal, KsString(u"ksgui:slider_normal.png"));
  m_thumb->setStateImage(KsGraphicsFrameItem::Hover, KsString(u"ksgui:slider_hover.png"));
  m_thumb->setStateImage(KsGraphicsFrameItem::Focus, KsString(u"ksgui:edit_focus.png"));
  m_thumb->setStateImage(KsGraphicsFrameItem::Pressed, KsString(u"ksgui:slider_pressdown.png"));
  m_thumb->setStateImage(KsGraphicsFrameItem::Disabled, KsString(u"ksgui:edit_disable.png"));
  m_thumb->background()->setMargins(KsMargins(0, 6, 0, 6));
  m_thumb->setImage(KsString(u"ksgui:slider_normal.png"));
  // Focus given to the thumb goes to the bar.
  m_thumb->setFocusProxy(this);
  // The bar moves the thumb: the drag only tells it how far.
  m_thumb->eventHandler()->connect(KsDragMoveEvent::staticClassRecord(), [this](KsGraphicsItem*, KsEvent* event) {
    onThumbDragged(static_cast<KsDragMoveEvent*>(event));
  });

  auto* handler = new KsScrollBarEventHandler();
  handler->setBackground(track);
  setEventHandler(handler);
  // The thumb must already exist here, because setOrientation and setValue both call placeThumb.
  setOrientation(Vertical);
  setValue(0.0);
}

const ClassRecord* KsScrollBar::classRecord() const { return staticClassRecord(); }

void KsScrollBar::setOrientation(int orientation) {
  m_orientation = orientation;
  // Only the thumb's cross-axis centring is anchored. Its position along the track is set by
  // placeThumb.
  m_thumb->clearAnchors();
  if (orientation == Vertical) {
    setWidth(m_thickness);
    m_thumb->setHeight(kThumbLength);
    m_thumb->anchors()->setHorizontalCenter(KsAnchorLine(this, KsAnchorLine::HorizontalCenter));
  } else {
    setHeight(m_thickness);
    m_thumb->setWidth(kThumbLength);
    m_thumb->anchors()->setVerticalCenter(KsAnchorLine(this, KsAnchorLine::VerticalCenter));
  }
  placeThumb();
}

void KsScrollBar::setValue(double value) {
  // Clamps into the range, so with the range 0 to 1, 1.5 becomes 1 and −0.2 becomes 0.
  m_value = std::min(std::max(value, m_minimum), m_maximum);
  placeThumb();
  scrollContent();
}

void KsScrollBar::stepBackward(double amount) {
  // Stops at the minimum: a value of 0.05 stepped by 0.1 becomes 0. At the minimum the value stays
  // put, but the thumb and the content are still placed again.
  if (m_value > m_minimum) m_value = std::max(m_minimum, m_value - amount);
  placeThumb();
  scrollContent();
}

void KsScrollBar::stepForward(double amount) {
  // Stops at the maximum: 0.95 + 0.1 becomes 1.
  if (m_value < m_maximum) m_value = std::min(m_maximum, m_value + amount);
  placeThumb();
  scrollContent();
}

void KsScrollBar::scrollBy(double delta) {
  // A delta of 0 goes to stepBackward(0), which leaves the value unchanged and only places the
  // thumb and content again.
  if (delta > 0) {
    stepForward(delta);
  } else {
    stepBackward(-delta);
  }
}

// The distance the thumb can travel, which is the bar's length less the thumb's length and the
// thumb's anchor margins along the track. A bar 200 long with a thumb of 50 and no margins gives
// 150.
double KsScrollBar::trackLength() const {
  const KsAnchors* anchors = m_thumb->existingAnchors();
  if (m_orientation == Vertical) {
    const double margins = anchors != nullptr ? anchors->topMargin() + anchors->bottomMargin() : 0.0;
    return height() - m_thumb->height() - margins;
  }
  const double margins = anchors != nullptr ? anchors->leftMargin() + anchors->rightMargin() : 0.0;
  return width() - m_thumb->width() - margins;
}

void KsScrollBar::placeThumb() {
  const KsAnchors* anchors = m_thumb->existingAnchors();
  if (m_orientation == Vertical) {
    // Value 0.5 on a 150-unit track with no top margin places the thumb at y = 75.
    m_thumb->setY((anchors != nullptr ? anchors->topMargin() : 0.0) + trackLength() * m_value);
  } else {
    m_thumb->setX((anchors != nullptr ? anchors->leftMargin() : 0.0) + trackLength() * m_value);
  }
}

void KsScrollBar::scrollContent() {
  // An empty range would mean dividing by zero, so such a bar does not scroll.
  if (m_area == nullptr || m_maximum - m_minimum < kTiny) return;
  // With the default range of 0 to 1, the fraction equals the value.
  const double fraction = m_value / (m_maximum - m_minimum);
  if (m_orientation == Vertical) {
    m_area->scrollVertical(fraction);
  } else {
    m_area->scrollHorizontal(fraction);
  }
}

void KsScrollBar::onThumbDragged(KsDragMoveEvent* event) {
  // Only the component along the orientation counts, truncated to an int.
  const int delta = m_orientation == Vertical ? event->movement().y : event->movement().x;
  const double track = trackLength();
  double change = 0.0;
  // The drag is scaled by the track length, so 30 units on a 150-unit track adds 0.2. A bar or
  // track smaller than kTiny gives a change of 0.
  if (delta != 0 && width() > kTiny && height() > kTiny && track > kTiny) change = delta / track;
  scrollBy(change);
  event->accept();
}
