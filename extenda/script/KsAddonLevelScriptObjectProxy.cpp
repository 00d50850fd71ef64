/*
 * Records the proxy's add-on id and keeps the clones made from it behind QPointer guards, which
 * turn null when a clone is destroyed.
 */
#include "script/KsAddonLevelScriptObjectProxy.h"

KsAddonLevelScriptObjectProxy::KsAddonLevelScriptObjectProxy(uint addonId, QObject* parent)
    : KsScriptObjectProxy(parent), m_addonId(addonId) {}

KsAddonLevelScriptObjectProxy::~KsAddonLevelScriptObjectProxy() = default;

bool KsAddonLevelScriptObjectProxy::isAddonLevel() { return true; }

void KsAddonLevelScriptObjectProxy::addClone(KsAddonLevelScriptObjectProxy* clone) {
  // Dead guards are pruned on each add, so the list does not keep growing with destroyed clones.
  m_clones.removeAll(nullptr);
  m_clones.append(clone);
}

QList<KsAddonLevelScriptObjectProxy*> KsAddonLevelScriptObjectProxy::clones() const {
  QList<KsAddonLevelScriptObjectProxy*> alive;
  for (const auto& clone : m_clones) {
    // Only live clones are copied out; the stored list may still hold nulls until the next add.
    if (clone) alive.append(clone.data());
  }
  return alive;
}
