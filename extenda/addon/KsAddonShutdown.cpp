/*
 * Keeps the add-on managers, the add-ons whose deletion was deferred and the windows that must not
 * outlive the application. On the first registration it adds a Qt post routine. When that routine
 * runs at application teardown, it closes each manager and deletes each watched add-on and window
 * still alive. Last, it clears the resource handler's caches. The routine is registered again if
 * anything is watched after it has run.
 */
#include "addon/KsAddonShutdown.h"

#include "addon/KsAddon.h"
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KsAddonResourceHandler.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// QPointer entries turn null when their object is deleted elsewhere, so the exit routine deletes
// only live objects.
struct ShutdownState {
  bool routineAdded { false };
  QList<KsAddonManager*> managers;
  QList<QPointer<KsAddon>> watched;
  QList<QPointer<QWidget>> windows;
};

// Never destroyed: a host's static objects may let go of managers and add-ons after ours are gone.
ShutdownState& state() {
  static auto* s = new ShutdownState;
  return *s;
}

}  // namespace

void KsAddonShutdown::ensureRoutine() {
  if (state().routineAdded) return;
  state().routineAdded = true;
  qAddPostRoutine(&KsAddonShutdown::onApplicationExit);
}

void KsAddonShutdown::addManager(KsAddonManager* manager) {
  ensureRoutine();
  state().managers.append(manager);
}

void KsAddonShutdown::removeManager(KsAddonManager* manager) { state().managers.removeAll(manager); }

void KsAddonShutdown::watch(KsAddon* addon) {
  ensureRoutine();
  // Null entries are pruned first, so the list does not grow with dead pointers between exits.
  state().watched.removeAll(nullptr);
  state().watched.append(addon);
}

void KsAddonShutdown::watch(QWidget* window) {
  ensureRoutine();
  state().windows.removeAll(nullptr);
  state().windows.append(window);
}

void KsAddonShutdown::onApplicationExit() {
  state().routineAdded = false;  // Qt forgets the routine once it ran
  // Iterates over a copy because a manager's close may call removeManager.
  for (KsAddonManager* manager : QList<KsAddonManager*>(state().managers)) manager->close();
  // The list is moved out and cleared before anything is deleted, so a destructor that watches
  // another object adds it to a fresh list instead of the one being walked.
  const QList<QPointer<KsAddon>> watched = std::move(state().watched);
  state().watched.clear();
  for (const QPointer<KsAddon>& addon : watched) delete addon.data();
  const QList<QPointer<QWidget>> windows = std::move(state().windows);
  state().windows.clear();
  for (const QPointer<QWidget>& window : windows) delete window.data();
  // Runs last, after the add-on destructors have removed their folders.
  KsAddonResourceHandler::instance()->clearCaches();
}
