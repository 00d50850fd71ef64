#pragma once
// A scroll bar: a track with a thumb (a movable push button). The value runs from the minimum to
// the maximum (0 to 1) and places the thumb along the track; dragging the thumb, a wheel or a press
// on the track beside the thumb changes it. A bar inside a KsScrollArea scrolls the area's content.
// Lives on the user-interface thread.

#include "window/KsWidgetItem.h"

class KsDragMoveEvent;
class KsPushButton;
class KsScrollArea;

class KsScrollBar : public KsWidgetItem {
 public:
  enum Orientation { Horizontal = 1, Vertical = 2 };
  // The thumb's length along the track.
  static constexpr double kThumbLength = 50.0;

  static const ClassRecord* staticClassRecord();

  // Vertical, at value 0; serves its parent when that is a scroll area.
  explicit KsScrollBar(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;

  // The bar takes the track image's width as its thickness across the orientation.
  void setOrientation(int orientation);
  int orientation() const { return m_orientation; }
  // Clamped to the range; places the thumb and scrolls the content.
  void setValue(double value);
  double value() const { return m_value; }
  double minimum() const { return m_minimum; }
  double maximum() const { return m_maximum; }
  double step() const { return m_step; }
  // Move the value by the amount towards the minimum or the maximum, unless it is there already.
  void stepBackward(double amount);
  void stepForward(double amount);
  // Positive forward, otherwise backward by its magnitude.
  void scrollBy(double delta);

  KsPushButton* thumb() const { return m_thumb; }
  KsScrollArea* area() const { return m_area; }
  // The room the thumb travels in.
  double trackLength() const;
  // Puts the thumb where the value says.
  void placeThumb();
  // Tells the area the value as a fraction of the range.
  void scrollContent();

 private:
  void onThumbDragged(KsDragMoveEvent* event);

  double m_minimum = 0.0;
  double m_maximum = 1.0;
  double m_value = 0.0;
  double m_step = 0.1;
  int m_orientation = Vertical;
  double m_thickness = 0.0;
  KsPushButton* m_thumb;
  KsScrollArea* m_area;
};

KS_REGISTER_CLASS(KsScrollBar)
