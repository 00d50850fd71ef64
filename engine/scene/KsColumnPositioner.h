#pragma once
// Places its visible children top to bottom, spacing apart, and is as wide as the widest of them.
// Children with no width or height, or hidden, take no room.

#include "scene/KsBasePositioner.h"

class KsColumnPositioner : public KsBasePositioner {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsColumnPositioner(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;

  void doPositioning(KsSizeF* contentSize) override;
  // Vertical anchors, a fill or a centring on a child fight the column.
  void reportConflictingAnchors() override;
};

KS_REGISTER_CLASS(KsColumnPositioner)
