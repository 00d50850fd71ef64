/*
 * Loads a package away from the user-interface thread and reports the outcome back to the manager.
 */
#include "addonmanager/KsAddonUnpackTask.h"

#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KsAddonMemCache.h"

KsAddonUnpackTask::KsAddonUnpackTask(KsAddonManager* manager, quint32 addonId, bool builtIn, QString folder)
    : m_manager(manager), m_addonId(addonId), m_builtIn(builtIn), m_folder(std::move(folder)) {}

void KsAddonUnpackTask::run() {
  m_result = !m_folder.isEmpty() &&
             KsAddonMemCache::instance()->prepareAddonCache(m_folder, QString::number(m_addonId), m_builtIn);
}

void KsAddonUnpackTask::completed() {
  // If the manager was destroyed after the task was queued, the pointer is null and the result is
  // dropped.
  if (!m_manager) return;
  if (m_result) {
    m_manager->on_prepareAddonCache_completed(m_addonId);
  } else {
    m_manager->on_prepareAddonCache_errored(m_addonId);
  }
}
