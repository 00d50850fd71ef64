#pragma once
// Places its visible children left to right, spacing apart, and is as high as the highest of them.
// Children with no width or height, or hidden, take no room.

#include "scene/KsBasePositioner.h"

class KsRowPositioner : public KsBasePositioner {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsRowPositioner(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;

  void doPositioning(KsSizeF* contentSize) override;
  // Horizontal anchors, a fill or a centring on a child fight the row.
  void reportConflictingAnchors() override;
};

KS_REGISTER_CLASS(KsRowPositioner)
