/*
 * Registers the property animation with the class registry, with a factory that creates it. It
 * keeps a guarded pointer to the attached item and writes each interpolated value into that item's
 * named property.
 */
#include "animation/KsPropertyAnimation.h"

#include "scene/KsGraphicsItem.h"

namespace {

KsRttiObject* CreateAnimation() { return new KsPropertyAnimation(); }

}  // namespace

const ClassRecord* KsPropertyAnimation::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsPropertyAnimation", ksTypeId("PPAN"), &CreateAnimation,
                                                     KsVariantAnimation::staticClassRecord(), sizeof(KsPropertyAnimation));
  return record;
}

KsPropertyAnimation::KsPropertyAnimation(KsObject* parent) : KsVariantAnimation(parent) {}

const ClassRecord* KsPropertyAnimation::classRecord() const { return staticClassRecord(); }

KsGraphicsItem* KsPropertyAnimation::target() const { return m_target.as<KsGraphicsItem>(); }

void KsPropertyAnimation::attachedTo(KsGraphicsItem* item) {
  KsVariantAnimation::attachedTo(item);
  // The guarded pointer reads null once the item is destroyed, so later values are dropped.
  m_target = KsGuardedPtr(item);
}

void KsPropertyAnimation::detachedFrom(KsGraphicsItem* item) {
  KsVariantAnimation::detachedFrom(item);
  // Only the current target is forgotten; detaching from another item leaves it.
  if (target() == item) m_target.reset();
}

void KsPropertyAnimation::updateCurrentValue(const KsVariant& value) {
  if (KsGraphicsItem* item = target()) item->setProperty(m_propertyName, value);
}
