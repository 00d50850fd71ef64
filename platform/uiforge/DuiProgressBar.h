#pragma once
// A bar filled in proportion to its value between its minimum and maximum.

#include "uiforge/DuiWidget.h"

class DuiProgressBar : public DuiWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value WRITE setValue)
  Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(int maximum READ maximum WRITE setMaximum)

 public:
  explicit DuiProgressBar(QGraphicsItem* parent = nullptr);

  int value() const { return m_value; }
  int minimum() const { return m_minimum; }
  int maximum() const { return m_maximum; }
  void setValue(int value);
  void setMinimum(int minimum);
  void setMaximum(int maximum);
  // The filled part, 0 to 1; 0 when the range is empty.
  qreal fraction() const;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  int m_value { 0 };
  int m_minimum { 0 };
  int m_maximum { 100 };
};
