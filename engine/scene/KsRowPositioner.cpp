/*
 * Builds the row positioner's class record and fills in two hooks of its base. Positioning lays
 * the children out along the horizontal line, and conflict reporting checks the horizontal anchor
 * lines of the children.
 */
#include "scene/KsRowPositioner.h"

#include "scene/KsAnchorLine.h"

namespace {

KsRttiObject* CreateRow() { return new KsRowPositioner(); }

}  // namespace

const ClassRecord* KsRowPositioner::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsRowPositioner", ksTypeId("GRPR"), &CreateRow,
                                                     KsBasePositioner::staticClassRecord(), sizeof(KsRowPositioner));
  return record;
}

// Passes Horizontal to the base as its direction.
KsRowPositioner::KsRowPositioner(KsGraphicsItem* parent) : KsBasePositioner(parent, Horizontal) {}

const ClassRecord* KsRowPositioner::classRecord() const { return staticClassRecord(); }

// The content size pointer is handed straight through for the base's layout to fill.
void KsRowPositioner::doPositioning(KsSizeF* contentSize) { placeInLine(Horizontal, contentSize); }

void KsRowPositioner::reportConflictingAnchors() {
  // The three lines are OR-ed into one set, so an anchor on any one of them falls under the same
  // message.
  reportAnchorsUsing(KsAnchorLine::Left | KsAnchorLine::Right | KsAnchorLine::HorizontalCenter,
                     "Cannot specify left, right, horizontalCenter, fill or centerIn anchors for items inside Row");
}
