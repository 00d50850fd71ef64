/*
 * Registers the column and fills in the base positioner's two hooks: placement uses the base's
 * vertical line layout, and the conflict check names the vertical anchors.
 */
#include "scene/KsColumnPositioner.h"

#include "scene/KsAnchorLine.h"

namespace {

KsRttiObject* CreateColumn() { return new KsColumnPositioner(); }

}  // namespace

const ClassRecord* KsColumnPositioner::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsColumnPositioner", ksTypeId("GCPR"), &CreateColumn,
                                                     KsBasePositioner::staticClassRecord(), sizeof(KsColumnPositioner));
  return record;
}

KsColumnPositioner::KsColumnPositioner(KsGraphicsItem* parent) : KsBasePositioner(parent, Vertical) {}

const ClassRecord* KsColumnPositioner::classRecord() const { return staticClassRecord(); }

// Children are given y positions from the top; x is left as it is, and the width comes out as the
// widest child's.
void KsColumnPositioner::doPositioning(KsSizeF* contentSize) { placeInLine(Vertical, contentSize); }

void KsColumnPositioner::reportConflictingAnchors() {
  // Baseline counts with the vertical edges; horizontal edge anchors are not reported.
  reportAnchorsUsing(KsAnchorLine::Top | KsAnchorLine::Bottom | KsAnchorLine::VerticalCenter | KsAnchorLine::Baseline,
                     "Cannot specify top, bottom, verticalCenter, fill or centerIn anchors for items inside Column");
}
