/*
 * Scripts show and hide one shared text tooltip through instance(); its window is made lazily by
 * ensureToolTip and takes the last widget given to attatchWidget. QPointer makes both members read
 * as null once their objects are deleted elsewhere.
 */
#include "scriptproxy/DuiTooltipAdapter.h"

#include "addon/KsAddonShutdown.h"
#include "uiforge/DuiTextToolTip.h"
#include "uiforge/DuiWidget.h"

#include <QApplication>

#include <memory>

DuiTooltipAdapter* DuiTooltipAdapter::instance() {
  static const std::unique_ptr<DuiTooltipAdapter> adapter(new DuiTooltipAdapter);
  return adapter.get();
}

DuiTooltipAdapter::DuiTooltipAdapter() = default;

// Its window is normally gone by now, with the application object.
DuiTooltipAdapter::~DuiTooltipAdapter() { delete m_toolTip.data(); }

DuiTextToolTip* DuiTooltipAdapter::ensureToolTip() {
  // Without a QApplication no window is made, so showToolTip does nothing; a target set earlier by
  // attatchWidget is applied here.
  if (!m_toolTip && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    m_toolTip = new DuiTextToolTip;
    m_toolTip->setTargetWidget(m_target.data());
    // A window must not outlive the application object.
    KsAddonShutdown::watch(m_toolTip.data());
  }
  return m_toolTip.data();
}

void DuiTooltipAdapter::attatchWidget(DuiWidget* targetWidget) {
  m_target = targetWidget;
  if (m_toolTip) m_toolTip->setTargetWidget(targetWidget);
}

void DuiTooltipAdapter::showToolTip(const QString& text) {
  if (DuiTextToolTip* tip = ensureToolTip()) tip->forceShowToolTip(text);
}

void DuiTooltipAdapter::hideToolTip() {
  // Hiding never creates the window.
  if (m_toolTip) m_toolTip->forceHideTooltip();
}
