#pragma once
// Unpacks one installed add-on package into the memory cache on the worker thread of the widget
// library's application object, then tells its manager (when that still exists) on the
// user-interface thread. The worker touches nothing but the memory cache.

#include "uiforge/DuiApplication.h"

#include <QPointer>
#include <QString>

class KsAddonManager;

class KsAddonUnpackTask : public DuiThreadTask {
 public:
  KsAddonUnpackTask(KsAddonManager* manager, quint32 addonId, bool builtIn, QString folder);

  void run() override;
  void completed() override;

 private:
  QPointer<KsAddonManager> m_manager;
  quint32 m_addonId;
  bool m_builtIn;
  QString m_folder;  // worked out on the user-interface thread, which alone may ask the host
  bool m_result { false };
};
