#pragma once
// A widget that shows one line of text, centred.

#include "uiforge/DuiWidget.h"

class DuiLabelWidget : public DuiWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)

 public:
  explicit DuiLabelWidget(QGraphicsItem* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QString m_text;
};
