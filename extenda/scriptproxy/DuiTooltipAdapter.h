#pragma once
// "ToolTip": the one text tooltip of the process, shared by every add-on. It owns its window, which
// is made when first needed and deleted when the application object goes (a widget must not
// outlive it). Made on first use, deleted at process exit; user-interface thread.

#include "uiforge/DuiTextToolTip.h"
#include "uiforge/DuiWidget.h"

#include <QObject>
#include <QPointer>
#include <QString>

class DuiTooltipAdapter : public QObject {
  Q_OBJECT

 public:
  static DuiTooltipAdapter* instance();
  ~DuiTooltipAdapter() override;

  Q_INVOKABLE void attatchWidget(DuiWidget* targetWidget);
  Q_INVOKABLE void showToolTip(const QString& text);
  Q_INVOKABLE void hideToolTip();

  // The tooltip window; null until first needed and after the application object went.
  DuiTextToolTip* toolTip() const { return m_toolTip.data(); }

 private:
  DuiTooltipAdapter();
  DuiTextToolTip* ensureToolTip();

  QPointer<DuiTextToolTip> m_toolTip;
  QPointer<DuiWidget> m_target;
};
