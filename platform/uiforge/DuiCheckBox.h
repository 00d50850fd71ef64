/*
 * A push button that keeps a checked state, flips it on each click through onClick, and exposes it
 * as the Qt property "checked".
 */
#pragma once
// A button that a click checks or unchecks.

#include "uiforge/DuiPushButton.h"

class DuiCheckBox : public DuiPushButton {
  Q_OBJECT
  Q_PROPERTY(bool checked READ isChecked WRITE setChecked)

 public:
  explicit DuiCheckBox(QGraphicsItem* parent = nullptr);

  bool isChecked() const { return m_checked; }
  void setChecked(bool checked);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void onClick() override { setChecked(!m_checked); }

 private:
  bool m_checked { false };
};
