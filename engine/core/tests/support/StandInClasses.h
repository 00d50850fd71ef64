#pragma once
// Small engine classes with the class-record chain of the graphics item, the widget item and the
// frame window, registered statically as the engine's own headers do. Two classes share one id.

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"

namespace engine_testing {

constexpr int kStandInItemId = ksTypeId("TITM");
constexpr int kStandInWidgetId = ksTypeId("TWIT");
constexpr int kStandInFrameId = ksTypeId("TFWW");
constexpr int kSharedId = ksTypeId("TDUP");

class StandInItem : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override { return staticClassRecord(); }

  void setOpacity(double opacity) { m_opacity = opacity; }
  double opacity() const { return m_opacity; }

 private:
  double m_opacity = 1.0;
};

class StandInWidget : public StandInItem {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

class StandInFrame : public StandInWidget {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

// Both declare kSharedId.
class FirstSharedId : public StandInFrame {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

class SecondSharedId : public StandInFrame {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

}  // namespace engine_testing

namespace engine_testing {
KS_REGISTER_CLASS(StandInFrame)
KS_REGISTER_CLASS(FirstSharedId)
KS_REGISTER_CLASS(SecondSharedId)
}  // namespace engine_testing
