/*
 * Loads each add-on package once into a process-wide map of entry names to bytes, and hands out
 * copies of its entries. prepareAddonCache and getAddonFile both take the one mutex and then call
 * ensureLoaded, so whichever caller comes first reads and verifies the package, on the worker or
 * on the user-interface thread.
 */
#include "addonmanager/KsAddonMemCache.h"

#include "KsAddonLog.h"
#include "addonmanager/KsAddonPackage.h"
#include "addonmanager/KsAddonVerifyKeys.h"

#include <QFile>

KsAddonMemCache* KsAddonMemCache::instance() {
  static KsAddonMemCache cache;
  return &cache;
}

KsAddonMemCache::~KsAddonMemCache() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_packages.clear();
}

bool KsAddonMemCache::prepareAddonCache(const QString& folder, const QString& fileName, bool /*isBuildIn*/) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ensureLoaded(folder, fileName);
}

bool KsAddonMemCache::getAddonFile(const QString& folder, const QString& fileName, const QString& innerName,
                                   bool /*isBuildIn*/, QByteArray* out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Loads the package if no unpack task has done so yet. The result can be ignored because a
  // failed load leaves the folder absent, so the lookup below misses and logs.
  ensureLoaded(folder, fileName);
  const auto package = m_packages.constFind(folder);
  if (package != m_packages.constEnd()) {
    const auto entry = package->constFind(innerName);
    if (entry != package->constEnd()) {
      if (out) *out = entry.value();
      return true;
    }
  }
  ADDON_LOG(1, QStringLiteral("cache can't be found ") + innerName);
  return false;
}

// Built-in packages are verified like all others.
bool KsAddonMemCache::ensureLoaded(const QString& folder, const QString& fileName) {
  // A failed load is not remembered, so the next call reads the file again.
  if (m_packages.contains(folder)) return true;
  QFile file(folder + fileName);
  KsUtility::zip::MemoryEntries entries;
  if (!file.open(QIODevice::ReadOnly) || !KsAddonPackage::read(file.readAll(), KsAddonVerifyKeys::load(), entries)) {
    ADDON_LOG(1, QStringLiteral("verify addon ") + folder + QStringLiteral(" failed!"));
    return false;
  }
  Package& package = m_packages[folder];
  for (const auto& entry : entries) package.insert(entry.first, entry.second);
  return true;
}
