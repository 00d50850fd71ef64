/*
 * Keeps two name-keyed lists of guarded pointers behind one process-wide instance: script object
 * proxies keyed by fullName() and host widgets keyed by objectName(). Registering and looking up
 * share the same pruning scan.
 */
#include "script/KsScriptObjectManager.h"

#include "KsAddonLog.h"
#include "script/KsScriptObjectProxy.h"
#include "uiforge/DuiWidget.h"

#include <functional>
#include <memory>

namespace {

// Drops the first live entry whose name equals the new one's (pruning dead entries on the way),
// then appends the new one.
template <class T>
void registerNamed(QList<QPointer<T>>& list, T* object, const std::function<QString(T*)>& nameOf) {
  if (object == nullptr) return;
  const QString name = nameOf(object);
  for (auto it = list.begin(); it != list.end();) {
    // Entries of deleted objects are erased as the scan meets them, so dead pointers do not pile
    // up.
    if (it->isNull()) {
      it = list.erase(it);
      continue;
    }
    // Only the first live match is removed and the new entry is appended at the end. A lookup,
    // which returns the first match, therefore finds the newest registration of a name.
    if (nameOf(it->data()) == name) {
      ADDON_LOG(1, QStringLiteral("add object ") + object->objectName() + QStringLiteral("twice!"));
      list.erase(it);
      break;
    }
    ++it;
  }
  list.append(object);
}

template <class T>
T* findNamed(QList<QPointer<T>>& list, const QString& name, const std::function<QString(T*)>& nameOf) {
  // Returns the first live match in list order. It also erases dead entries it passes, which is
  // why the list is taken by non-const reference.
  for (auto it = list.begin(); it != list.end();) {
    if (it->isNull()) {
      it = list.erase(it);
      continue;
    }
    if (nameOf(it->data()) == name) return it->data();
    ++it;
  }
  return nullptr;
}

QString fullNameOf(KsScriptObjectProxy* proxy) { return proxy->fullName(); }
QString objectNameOf(DuiWidget* widget) { return widget->objectName(); }

}  // namespace

KsScriptObjectManager::KsScriptObjectManager() = default;

KsScriptObjectManager::~KsScriptObjectManager() = default;

void KsScriptObjectManager::registeScriptObjectProxy(KsScriptObjectProxy* proxy) {
  registerNamed<KsScriptObjectProxy>(m_proxies, proxy, fullNameOf);
}

void KsScriptObjectManager::registeScriptUIParentWidget(DuiWidget* widget) {
  registerNamed<DuiWidget>(m_widgets, widget, objectNameOf);
}

KsScriptObjectProxy* KsScriptObjectManager::getObject(const QString& name) {
  return findNamed<KsScriptObjectProxy>(m_proxies, name, fullNameOf);
}

DuiWidget* KsScriptObjectManager::getScriptUIParent(const QString& name) {
  return findNamed<DuiWidget>(m_widgets, name, objectNameOf);
}

void KsScriptObjectManager::clear() {
  m_proxies.clear();
  m_widgets.clear();
}

KsScriptObjectManager* getScriptObjectManager() {
  // Made on the first call and destroyed with the process's statics; every caller gets the same
  // pointer.
  static const std::unique_ptr<KsScriptObjectManager> manager(new KsScriptObjectManager);
  return manager.get();
}
