/*
 * Implements a frame item. It paints an optional fill colour, and has one child pixmap item per
 * state, made on first use, each anchored to fill the frame. State bits decide which child shows,
 * either at once or through a fade. The image of the first state that is on and has an image, or
 * else the Normal image, drives frame animation. restartFrameAnimation hands it to
 * FrameAnimationService, whose ticks call nextFrame to advance the image and schedule the item
 * again. The destructor takes the item out of the service, so no later tick calls it.
 */
#include "widgets/KsGraphicsFrameItem.h"

#include "animation/KsPropertyAnimation.h"
#include "paint/KsPainter.h"
#include "resource/KsUrl.h"
#include "scene/KsAnchors.h"
#include "widgets/FrameAnimationService.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"

namespace {

// Factory for the class record, so the registry can create the item by name or type id.
KsRttiObject* CreateItem() { return new KsGraphicsFrameItem(); }

}  // namespace

const ClassRecord* KsGraphicsFrameItem::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsFrameItem", ksTypeId("KGFM"), &CreateItem,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsGraphicsFrameItem));
  return record;
}

KsGraphicsFrameItem::KsGraphicsFrameItem(KsGraphicsItem* parent) : KsGraphicsItem(parent) {
  setObjectName(KsString(u"frameitem"));
}

KsGraphicsFrameItem::~KsGraphicsFrameItem() {
  // existing() rather than instance(), so a frame destroyed after the service is gone at exit does
  // not create a new one.
  if (FrameAnimationService* service = FrameAnimationService::existing()) service->remove(this);
}

const ClassRecord* KsGraphicsFrameItem::classRecord() const { return staticClassRecord(); }

void KsGraphicsFrameItem::paint(KsPainter* painter) {
  if (m_fillColor.alpha == 0) return;
  // Converted to a whole-pixel rectangle before filling.
  const KsRect whole = boundingRect().toRect();
  painter->fillRect(KsRectF(whole.left, whole.top, whole.width(), whole.height()), m_fillColor);
}

// States.

KsGraphicsMarginsPixmapItem* KsGraphicsFrameItem::stateItem(int state) const {
  return state >= 0 && state < StateCount ? m_stateItems[state] : nullptr;
}

KsGraphicsMarginsPixmapItem* KsGraphicsFrameItem::makeStateItem(int state) {
  // Each state has at most one child; later calls return the same one.
  if (m_stateItems[state] != nullptr) return m_stateItems[state];
  auto* item = new KsGraphicsMarginsPixmapItem(this);
  // The state index is the z value, so higher states stack above Normal.
  item->setZValue(state);
  item->anchors()->setFill(this);
  item->setMargins(m_margins);
  item->setDrawCentre((m_stateFlags & kDrawCentre) != 0);
  // Only Normal starts visible; the others wait for setState to show them.
  if (state != Normal) item->hide();
  m_stateItems[state] = item;
  return item;
}

void KsGraphicsFrameItem::setStatePixmap(int state, const KsString& resourceName) {
  setStatePixmap(state, KsPixmap::fromUrl(KsUrl(resourceName)));
}

void KsGraphicsFrameItem::setStatePixmap(int state, const KsPixmap& pixmap) {
  // makeStateItem does no range check, so invalid states stop here.
  if (state < 0 || state >= StateCount) return;
  makeStateItem(state)->setPixmap(pixmap);
  // A new image may change which pixmap is current, so the frame animation is set up again.
  restartFrameAnimation();
  update();
}

void KsGraphicsFrameItem::setMargins(const KsMargins& margins) {
  m_margins = margins;
  for (KsGraphicsMarginsPixmapItem* item : m_stateItems) {
    if (item != nullptr) item->setMargins(margins);
  }
  update();
}

void KsGraphicsFrameItem::setFillColor(const KsColor& color) {
  m_fillColor = color;
  update();
}

void KsGraphicsFrameItem::setRepaintOnStateChange(bool on) {
  m_stateFlags = on ? (m_stateFlags | kRepaintOnStateChange) : (m_stateFlags & ~kRepaintOnStateChange);
}

void KsGraphicsFrameItem::setState(int state, unsigned char bit, bool on) {
  // Already in the requested state: no restart, repaint or fade.
  if (((m_stateFlags & bit) != 0) == on) return;
  m_stateFlags = on ? (m_stateFlags | bit) : (m_stateFlags & ~bit);
  restartFrameAnimation();
  if ((m_stateFlags & kRepaintOnStateChange) != 0) update();
  // state indexes the child array directly, so callers must pass a state that exists.
  KsGraphicsMarginsPixmapItem* item = m_stateItems[state];
  // Without a child or image only the flag changes; nothing is shown or faded.
  if (item == nullptr || item->pixmap().isNull()) return;
  // One bit per state in m_animatedStates chooses a fade over switching at once.
  if ((m_animatedStates & (1 << state)) != 0) {
    animateState(state, on);
  } else {
    item->setVisible(on);
  }
}

void KsGraphicsFrameItem::animateState(int state, bool show) {
  KsGraphicsMarginsPixmapItem* item = m_stateItems[state];
  // Shown first so a fade-in can be seen; running animations are stopped so two fades never drive
  // the opacity at once.
  item->show();
  item->stopAnimations();
  // A faded-out image stays visible, with opacity 0.
  auto* fade = new KsPropertyAnimation();
  fade->setTargetItem(item);
  fade->setPropertyName(KsString(u"opacity"));
  fade->setStartValue(KsVariant(show ? 0.0 : 1.0));
  fade->setEndValue(KsVariant(show ? 1.0 : 0.0));
  fade->setDuration(show ? kFadeInMs : kFadeOutMs);
  fade->setEasingCurve(EasingCurve(EasingCurve::InOutQuad));
  // The animation deletes itself when it stops.
  fade->start(KsAbstractAnimation::DeleteWhenStopped);
}

// Frames.

const KsPixmap* KsGraphicsFrameItem::statePixmap(int state) const {
  const KsGraphicsMarginsPixmapItem* item = m_stateItems[state];
  return item != nullptr && !item->pixmap().isNull() ? &item->pixmap() : nullptr;
}

KsPixmap KsGraphicsFrameItem::currentPixmap() const {
  // Priority order: a state whose bit is on but has no image is passed over for the next; Normal
  // is the last resort.
  const std::pair<unsigned char, int> order[] = {
      {kDisabled, Disabled}, {kPressed, Pressed}, {kFocused, Focus}, {kHovered, Hover}};
  for (const auto& [bit, state] : order) {
    if ((m_stateFlags & bit) == 0) continue;
    if (const KsPixmap* pixmap = statePixmap(state)) return *pixmap;
  }
  return m_stateItems[Normal] != nullptr ? m_stateItems[Normal]->pixmap() : KsPixmap();
}

void KsGraphicsFrameItem::restartFrameAnimation() {
  const KsPixmap pixmap = currentPixmap();
  if (pixmap.isNull()) return;
  FrameAnimationService* service = FrameAnimationService::instance();
  // Null once the service has been destroyed at exit.
  if (service == nullptr) return;
  if (pixmap.frameCount() < 2) {
    // A still image needs no ticks, so the item leaves the service.
    service->remove(this);
    return;
  }
  if (pixmap.frameDelay() > 0) {
    service->schedule(this, pixmap.frameDelay());
    return;
  }
  // A frame with no delay is stepped past at once; nextFrame is repeated until a frame with a
  // delay comes up, at most frameCount times.
  for (int i = 0; i < pixmap.frameCount(); ++i) {
    nextFrame();
    if (currentPixmap().frameDelay() > 0) break;
  }
}

void KsGraphicsFrameItem::nextFrame() {
  KsPixmap pixmap = currentPixmap();
  // A still image, or no image, has no frame to advance to.
  if (pixmap.frameCount() <= 1) return;
  // The frame belongs to the shared image: every user of the image advances with it.
  pixmap.setActiveFrame((pixmap.activeFrame() + 1) % pixmap.frameCount());
  // A frame delay below 1 makes schedule take the item out of the service instead of waiting.
  if (FrameAnimationService* service = FrameAnimationService::instance()) service->schedule(this, pixmap.frameDelay());
  update();
}
