#pragma once
// The widget library's text tooltip: a frameless top-level window that shows one text. It appears
// below the widget it follows, or beside the mouse when it follows none. User-interface thread.

#include <QGraphicsWidget>
#include <QPointer>
#include <QWidget>

class QLabel;

class DuiTextToolTip : public QWidget {
  Q_OBJECT

 public:
  explicit DuiTextToolTip(QWidget* parent = nullptr);
  ~DuiTextToolTip() override;

  void setTargetWidget(QGraphicsWidget* target);
  QGraphicsWidget* targetWidget() const { return m_target.data(); }

  // Shows the text at once, at the default place.
  void forceShowToolTip(const QString& text);
  void forceHideTooltip();
  QString text() const;

 private:
  // Where the tooltip goes: below the followed widget's rectangle on screen, else beside the mouse.
  QPoint defaultPosition() const;

  QLabel* m_label;
  QPointer<QGraphicsWidget> m_target;
};
