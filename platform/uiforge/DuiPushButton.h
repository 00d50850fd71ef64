#pragma once
// A button: a framed label that emits clicked() when the mouse is pressed and released on it.

#include "uiforge/DuiLabelWidget.h"

class DuiPushButton : public DuiLabelWidget {
  Q_OBJECT

 public:
  // The frame type the widget library's frame drawer gives buttons.
  static constexpr int kButtonFrameType = 6;

  explicit DuiPushButton(QGraphicsItem* parent = nullptr, int frameType = kButtonFrameType);

  int frameType() const { return m_frameType; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  // What a click does before clicked() is emitted.
  virtual void onClick() {}

 private:
  int m_frameType;
};
