/*
 * Keeps one callback per notification kind; notify runs that kind's callback, if one is set, and
 * then the sceneChanged hook, which runs even for kinds outside the table.
 */
#include "scene/KsSceneListener.h"

void KsSceneListener::attached(KsGraphicsScene*) {}

void KsSceneListener::detached(KsGraphicsScene*) {}

void KsSceneListener::sceneChanged(int, KsGraphicsScene*, KsGraphicsItem*) {}

void KsSceneListener::setCallback(int kind, Callback callback) {
  if (kind >= 0 && kind < kKindCount) m_callbacks[static_cast<std::size_t>(kind)] = std::move(callback);
}

void KsSceneListener::notify(int kind, KsGraphicsScene* scene, KsGraphicsItem* item) {
  if (kind >= 0 && kind < kKindCount) {
    // The callback is copied first, so one that replaces itself through setCallback is not
    // destroyed while it runs.
    const Callback callback = m_callbacks[static_cast<std::size_t>(kind)];
    if (callback) callback(scene, item);
  }
  sceneChanged(kind, scene, item);
}
