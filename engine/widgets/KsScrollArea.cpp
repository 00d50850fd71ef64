/*
 * Keeps one content item, a child of the area, placed inside it, and creates scroll bars on demand
 * when the content's extent (its anchor margins included) is larger than the area. A
 * ContentWatcher reports every geometry change of the area or the content to onGeometryChanged.
 * That method shows or hides the bars, lets each bar reapply its value through scrollHorizontal
 * and scrollVertical, and refreshes the content's clip. While a scroll call moves the content, the
 * m_updating flag makes the watcher's resulting callback return at once. The bars call
 * scrollHorizontal and scrollVertical themselves, with their value as a fraction.
 */
#include "widgets/KsScrollArea.h"

#include <algorithm>

#include "core/KsGuardedPtr.h"
#include "scene/KsAnchors.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsMouseEvents.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsScrollBar.h"

namespace {

// Sizes below this count as zero, so an area with no size never divides its travel.
constexpr double kTiny = 0.00001;

KsRttiObject* CreateArea() { return new KsScrollArea(); }

// The four anchor margins of the content; absent anchors give all zeros.
struct Margins {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The content's anchor margins, 0 without anchors.
Margins MarginsOf(const KsGraphicsItem* item) {
  const KsAnchors* anchors = item->existingAnchors();
  if (anchors == nullptr) return {};
  return {anchors->leftMargin(), anchors->topMargin(), anchors->rightMargin(), anchors->bottomMargin()};
}

// True only for a non-null item that the line is attached to, so a line with no item never
// matches.
bool AnchoredTo(const KsAnchorLine& line, const KsGraphicsItem* item) { return line.item == item && item != nullptr; }

}  // namespace

const ClassRecord* KsScrollArea::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsScrollArea", ksTypeId("SLAA"), &CreateArea,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsScrollArea));
  return record;
}

// The watcher is built in the initializer list because the body already registers the area with
// it.
KsScrollArea::KsScrollArea(KsGraphicsItem* parent)
    : KsWidgetItem(parent), m_watcher(std::make_unique<ContentWatcher>(this)) {
  setObjectName(KsString(u"scrollarea"));
  // Clips the bars and the content to the area's shape.
  setFlag(ClipsChildrenToShape);
  m_watcher->watch(this);
  KsGraphicsFrameItem* frame = background();
  // The frame is at z −2 and the content at −1, so the background paints below the content and the
  // content below the bars.
  frame->setZValue(-2);
  frame->setStatePixmap(KsGraphicsFrameItem::Normal, KsString(u"ksgui:edit_normal.png"));
  frame->setMargins(KsMargins(6, 6, 6, 6));
}

KsScrollArea::~KsScrollArea() {
  // Both items are unwatched before the watcher is destroyed.
  m_watcher->unwatch(this);
  m_watcher->unwatch(m_content);
  m_watcher.reset();
}

const ClassRecord* KsScrollArea::classRecord() const { return staticClassRecord(); }

// Reacts to any geometry change in the same way and ignores the mask and values, because the area
// recomputes everything each time.
void KsScrollArea::ContentWatcher::itemChanged(int, KsGraphicsItem*, const KsVariant&, const KsVariant&) {
  m_area->onGeometryChanged();
}

void KsScrollArea::setContentItem(KsGraphicsItem* item) {
  // Setting the current content again does nothing; without this check it would delete the very
  // item being set.
  if (item == m_content) return;
  KsGraphicsItem* old = m_content;
  // Clears the member before deleting the old item. Any geometry notice raised during that delete
  // then finds no content in onGeometryChanged and returns.
  m_content = nullptr;
  delete old;
  m_content = item;
  if (item == nullptr) return;
  item->setParentItem(this);
  item->setZValue(-1);
  m_watcher->watch(item);
  // The wheel hook is installed only when the content is a widget item.
  if (ksInherits<KsWidgetItem>(item)) {
    // The guarded pointer lets the hook notice that the area has been destroyed. A wheel event
    // that arrives after that is then left unhandled and unaccepted.
    const KsGuardedPtr area(this);
    item->eventHandler()->connect(KsMouseWheelEvent::staticClassRecord(), [area](KsGraphicsItem*, KsEvent* event) {
      auto* self = area.as<KsScrollArea>();
      if (self == nullptr) return;
      self->wheel(*static_cast<KsMouseWheelEvent*>(event));
      event->accept();
    });
  }
  onGeometryChanged();
}

// The content's extent includes its anchor margins. A width of 200 with left and right margins of
// 4 gives 208.
double KsScrollArea::contentWidth() const {
  const Margins margins = MarginsOf(m_content);
  return margins.left + m_content->width() + margins.right;
}

double KsScrollArea::contentHeight() const {
  const Margins margins = MarginsOf(m_content);
  return margins.top + m_content->height() + margins.bottom;
}

// Bars.

void KsScrollArea::onGeometryChanged() {
  // Returns while a scroll call is moving the content, which ends the watcher → scroll → watcher
  // loop, and also returns when there is no content.
  if (m_updating || m_content == nullptr) return;
  // The vertical bar is handled first, so manageHorizontalBar already sees whether it is visible
  // when choosing its own right edge.
  manageVerticalBar();
  manageHorizontalBar();
  // Focus goes to the visible horizontal bar first, otherwise to the visible vertical bar; the
  // proxy stays as it was when neither is showing.
  if (m_horizontalBar != nullptr && m_horizontalBar->isVisible()) {
    setFocusProxy(m_horizontalBar);
  } else if (m_verticalBar != nullptr && m_verticalBar->isVisible()) {
    setFocusProxy(m_verticalBar);
  }
  // Each existing bar re-places its thumb and re-applies its value, so the content follows the new
  // sizes.
  for (KsScrollBar* bar : {m_verticalBar, m_horizontalBar}) {
    if (bar == nullptr) continue;
    bar->placeThumb();
    bar->scrollContent();
  }
  // Without a bar the content has always fitted that way: it sits at its anchor margins.
  if (m_verticalBar == nullptr) scrollVertical(0.0);
  if (m_horizontalBar == nullptr) scrollHorizontal(0.0);
  updateContentClip();
}

void KsScrollArea::manageVerticalBar() {
  const bool visibleHorizontal = m_horizontalBar != nullptr && m_horizontalBar->isVisible();
  // The bar is needed only while the content's height, margins included, exceeds the area's
  // height. A 100-high area with 120 of content gets one.
  if (height() < contentHeight()) {
    if (m_verticalBar == nullptr) {
      m_verticalBar = new KsScrollBar(this);
      m_verticalBar->setObjectName(KsString(u"verticalscroll"));
      m_verticalBar->hide();
      m_verticalBar->setOrientation(KsScrollBar::Vertical);
      KsAnchors* anchors = m_verticalBar->anchors();
      // The bar sits 1 unit from the top and bottom and 2 units from the right edge.
      anchors->setTopMargin(1);
      anchors->setBottomMargin(1);
      anchors->setRightMargin(2);
      anchors->setTop(KsAnchorLine(this, KsAnchorLine::Top));
      anchors->setBottom(KsAnchorLine(this, KsAnchorLine::Bottom));
      anchors->setRight(KsAnchorLine(this, KsAnchorLine::Right));
    }
    // The bottom edge is set only when the bar turns visible. It ends above a visible horizontal
    // bar so the two do not overlap, and otherwise reaches the area's bottom.
    if (!m_verticalBar->isVisible()) {
      m_verticalBar->show();
      m_verticalBar->anchors()->setBottom(visibleHorizontal ? KsAnchorLine(m_horizontalBar, KsAnchorLine::Top)
                                                            : KsAnchorLine(this, KsAnchorLine::Bottom));
    }
    return;
  }
  // A bar that was never made needs no hiding.
  if (m_verticalBar == nullptr) return;
  m_verticalBar->hide();
  // Once the vertical bar hides, a horizontal bar that ended at its left edge is stretched to the
  // area's right edge.
  if (visibleHorizontal && AnchoredTo(m_horizontalBar->anchors()->right(), m_verticalBar)) {
    m_horizontalBar->anchors()->setRight(KsAnchorLine(this, KsAnchorLine::Right));
  }
}

void KsScrollArea::manageHorizontalBar() {
  const bool visibleVertical = m_verticalBar != nullptr && m_verticalBar->isVisible();
  // This mirrors manageVerticalBar along the width; the margins here are 2 from the left and
  // bottom and 1 from the right.
  if (width() < contentWidth()) {
    if (m_horizontalBar == nullptr) {
      m_horizontalBar = new KsScrollBar(this);
      m_horizontalBar->setObjectName(KsString(u"horizontalscroll"));
      m_horizontalBar->hide();
      m_horizontalBar->setOrientation(KsScrollBar::Horizontal);
      KsAnchors* anchors = m_horizontalBar->anchors();
      anchors->setLeftMargin(2);
      anchors->setBottomMargin(2);
      anchors->setRightMargin(1);
      anchors->setLeft(KsAnchorLine(this, KsAnchorLine::Left));
      if (m_verticalBar != nullptr) anchors->setRight(KsAnchorLine(m_verticalBar, KsAnchorLine::Left));
      anchors->setBottom(KsAnchorLine(this, KsAnchorLine::Bottom));
    }
    // On becoming visible the right edge is set again, at a visible vertical bar's left edge or
    // else at the area's right edge. This replaces the edge chosen at creation.
    if (!m_horizontalBar->isVisible()) {
      m_horizontalBar->show();
      m_horizontalBar->anchors()->setRight(visibleVertical ? KsAnchorLine(m_verticalBar, KsAnchorLine::Left)
                                                           : KsAnchorLine(this, KsAnchorLine::Right));
    }
    return;
  }
  if (m_horizontalBar == nullptr) return;
  m_horizontalBar->hide();
  // When the horizontal bar hides, a vertical bar that stopped at its top is extended to the
  // area's bottom.
  if (visibleVertical && AnchoredTo(m_verticalBar->anchors()->bottom(), m_horizontalBar)) {
    m_verticalBar->anchors()->setBottom(KsAnchorLine(this, KsAnchorLine::Bottom));
  }
}

// Scrolling.

void KsScrollArea::scrollHorizontal(double fraction) {
  if (m_content == nullptr) return;
  const Margins margins = MarginsOf(m_content);
  // Content that fits gets no clip and sits at its left margin, whatever fraction was passed in.
  if (width() >= contentWidth()) {
    m_content->setClipRect(KsRectF());
    m_content->setX(margins.left);
    return;
  }
  // An area narrower than kTiny keeps the content where it is.
  if (width() < kTiny) return;
  m_updating = true;
  // A fraction of 0 puts the content at its start and 1 brings its right end to the area's right.
  // For an area 100 wide, content 300 wide and a margin of 0, the fraction 0.5 gives x = (100 −
  // 300) × 0.5 = −100.
  m_content->setX(margins.left + (width() - contentWidth()) * fraction);
  updateContentClip();
  m_updating = false;
}

// This is the vertical counterpart of scrollHorizontal and uses the height, the top margin and
// setY.
void KsScrollArea::scrollVertical(double fraction) {
  if (m_content == nullptr) return;
  const Margins margins = MarginsOf(m_content);
  if (height() >= contentHeight()) {
    m_content->setClipRect(KsRectF());
    m_content->setY(margins.top);
    return;
  }
  if (height() < kTiny) return;
  m_updating = true;
  m_content->setY(margins.top + (height() - contentHeight()) * fraction);
  updateContentClip();
  m_updating = false;
}

void KsScrollArea::updateContentClip() {
  if (m_content == nullptr) return;
  // Content that does not clip itself is left untouched.
  if (!m_content->hasFlag(ClipsChildrenToShape) && !m_content->hasFlag(ClipsToShape)) return;
  const Margins margins = MarginsOf(m_content);
  const KsPointF topLeft(margins.left, margins.top);
  // The visible part runs from the content's top-left margin to the nearer of two points: the
  // area's far edge less the far margin, and the start plus the content's extent.
  const KsPointF bottomRight(std::min(width() - margins.right, margins.left + contentWidth()),
                             std::min(height() - margins.bottom, margins.top + contentHeight()));
  // Into the content's own coordinates: its transform is the translation by its position.
  const KsPointF offset = m_content->pos();
  // For an area 100×80, margins 0 and content 300×80 at (−100, 0), the clip is (100, 0, 100, 80).
  // That is the content's columns 100 to 200, the part on screen.
  m_content->setClipRect(KsRectF(topLeft.x - offset.x, topLeft.y - offset.y, bottomRight.x - topLeft.x,
                                 bottomRight.y - topLeft.y));
}

void KsScrollArea::wheel(const KsMouseWheelEvent& event) {
  // Picks the vertical bar whenever one has been created, whether or not it is visible. The
  // horizontal bar is used only when no vertical bar exists.
  KsScrollBar* bar = m_verticalBar != nullptr ? m_verticalBar : m_horizontalBar;
  if (bar == nullptr) return;
  // Turning the wheel up steps toward the minimum, which is the content's start.
  if (event.isUp()) {
    bar->stepBackward(bar->step());
  } else {
    bar->stepForward(bar->step());
  }
}
