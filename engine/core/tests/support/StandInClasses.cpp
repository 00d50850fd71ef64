#include "support/StandInClasses.h"

namespace engine_testing {

namespace {

// The factory stored in each record makes a default-constructed T.
template <typename T>
KsRttiObject* Create() {
  return new T();
}

}  // namespace

const ClassRecord* StandInItem::staticClassRecord() {
  // The record is made with new and never deleted here. Asking for the parent's staticClassRecord
  // in the argument list builds the parent's record first.
  static const ClassRecord* record = new ClassRecord("StandInItem", kStandInItemId, &Create<StandInItem>,
                                                     KsRttiObject::staticClassRecord(), sizeof(StandInItem));
  return record;
}

const ClassRecord* StandInWidget::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("StandInWidget", kStandInWidgetId, &Create<StandInWidget>,
                                                     StandInItem::staticClassRecord(), sizeof(StandInWidget));
  return record;
}

const ClassRecord* StandInFrame::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("StandInFrame", kStandInFrameId, &Create<StandInFrame>,
                                                     StandInWidget::staticClassRecord(), sizeof(StandInFrame));
  return record;
}

const ClassRecord* FirstSharedId::staticClassRecord() {
  // This has the same id as SecondSharedId below, and both derive from StandInFrame.
  static const ClassRecord* record = new ClassRecord("FirstSharedId", kSharedId, &Create<FirstSharedId>,
                                                     StandInFrame::staticClassRecord(), sizeof(FirstSharedId));
  return record;
}

const ClassRecord* SecondSharedId::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("SecondSharedId", kSharedId, &Create<SecondSharedId>,
                                                     StandInFrame::staticClassRecord(), sizeof(SecondSharedId));
  return record;
}

}  // namespace engine_testing
