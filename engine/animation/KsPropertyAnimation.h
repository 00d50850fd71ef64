#pragma once
// An animation that writes each value into a named property of the graphics item it is attached
// to, through the item's setProperty: items fade through "opacity". Nothing is written once the
// item is gone. Lives on the user-interface thread.
//
//   auto* fade = new KsPropertyAnimation();
//   fade->setTargetItem(item);
//   fade->setPropertyName(KsString(u"opacity"));
//   fade->setStartValue(KsVariant(0.0));
//   fade->setEndValue(KsVariant(1.0));
//   fade->start(KsAbstractAnimation::DeleteWhenStopped);

#include "animation/KsVariantAnimation.h"
#include "core/ClassRegistry.h"
#include "core/KsGuardedPtr.h"
#include "core/KsString.h"

class KsPropertyAnimation : public KsVariantAnimation {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsPropertyAnimation(KsObject* parent = nullptr);
  const ClassRecord* classRecord() const override;

  void setPropertyName(const KsString& name) { m_propertyName = name; }
  const KsString& propertyName() const { return m_propertyName; }
  // The item written to; null before attaching and once the item is gone.
  KsGraphicsItem* target() const;

 protected:
  void attachedTo(KsGraphicsItem* item) override;
  void detachedFrom(KsGraphicsItem* item) override;
  void updateCurrentValue(const KsVariant& value) override;

 private:
  KsGuardedPtr m_target;
  KsString m_propertyName;
};

KS_REGISTER_CLASS(KsPropertyAnimation)
