/*
 * Records, per script engine, which objects the add-on made and which were offered to it, and uses
 * these with the engine's scope to decide whether a script may use an object in a given way. The
 * state hangs off the engine under one property name, reached through of, shared and find. ownerOf
 * sorts an object into the add-on's own, its windows, the containers it fills, or other. mayUse
 * maps each kind of use onto the owners that permit it.
 */
#include "script/KsScriptOwnership.h"

#include "script/KsScriptEngineState.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QGraphicsObject>
#include <QWidget>

#include <algorithm>

Q_DECLARE_METATYPE(QSharedPointer<KsScriptOwnership>)

namespace {

constexpr char kOwnershipProperty[] = "KsScriptOwnership";

}  // namespace

// Inserting by address replaces an earlier entry for the same object. Deleted objects are swept
// only once the map reaches m_sweepAt, and the next sweep is then set at twice the survivors, at
// least 64. With 100 live entries left, the next sweep waits until 200; with 20 left, until 64.
template <class Value>
void KsScriptOwnership::LiveObjects<Value>::insert(QObject* object, Value value) {
  m_objects.insert(object, Entry {object, value});
  if (m_objects.size() < m_sweepAt) return;
  for (auto it = m_objects.begin(); it != m_objects.end();) {
    if (it->object.isNull()) {
      it = m_objects.erase(it);
    } else {
      ++it;
    }
  }
  m_sweepAt = std::max(64, 2 * m_objects.size());
}

template <class Value>
const Value* KsScriptOwnership::LiveObjects<Value>::find(const QObject* object) const {
  const auto found = m_objects.constFind(object);
  // The guarded pointer must still equal the key. An entry left by a deleted object holds a null
  // pointer, so a new object at the same address does not match it.
  return found != m_objects.constEnd() && found->object == object ? &found->value : nullptr;
}

KsScriptOwnership::KsScriptOwnership(QScriptEngine* /*engine*/) {}

KsScriptOwnership* KsScriptOwnership::of(QScriptEngine* engine) { return engineState<KsScriptOwnership>(engine, kOwnershipProperty); }

QSharedPointer<KsScriptOwnership> KsScriptOwnership::shared(QScriptEngine* engine) {
  return sharedEngineState<KsScriptOwnership>(engine, kOwnershipProperty);
}

const KsScriptOwnership* KsScriptOwnership::find(const QScriptEngine* engine) {
  return findEngineState<KsScriptOwnership>(engine, kOwnershipProperty);
}

void KsScriptOwnership::addMade(QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object != nullptr) m_made.insert(object, ownership);
}

const QScriptEngine::ValueOwnership* KsScriptOwnership::madeAs(const QObject* object) const { return m_made.find(object); }

void KsScriptOwnership::offer(QObject* object) {
  if (object != nullptr) m_offered.insert(object, true);
}

bool KsScriptOwnership::isOffered(const QObject* object) const { return object != nullptr && m_offered.find(object) != nullptr; }

bool KsScriptOwnership::isScriptInterface(const QObject* object) const {
  return object != nullptr && m_scope != nullptr && m_scope->scriptInterface() == object;
}

bool KsScriptOwnership::mayUse(const QObject* object, KsScriptWrap::Use use) const {
  using KsScriptWrap::Use;
  if (object == nullptr) return false;
  // A read, the most frequent use, looks for no owner.
  switch (use) {
    case Use::Read: return true;
    case Use::Delete: return ownerOf(object) == Owner::Addon;
    case Use::Change: {
      const Owner owner = ownerOf(object);
      return owner == Owner::Addon || owner == Owner::Window;
    }
    // A window itself does not qualify for building or reaching children, though its
    // DuiFrameWindow root widget is listed among the containers.
    case Use::BuildInto:
    case Use::ReachChildren: {
      const Owner owner = ownerOf(object);
      return owner == Owner::Addon || owner == Owner::Container;
    }
  }
  return false;
}

KsScriptOwnership::Containers KsScriptOwnership::containers() const {
  Containers found;
  if (m_scope == nullptr) return found;
  if (DuiWidget* panel = m_scope->addonPanel()) found.append(panel);
  for (QWidget* window : m_scope->addonWindows()) {
    auto* frame = qobject_cast<DuiFrameWindow*>(window);
    if (frame != nullptr && frame->rootWidget() != nullptr) found.append(frame->rootWidget());
  }
  return found;
}

// Checked in order. Made objects come first. A graphics item that is itself a container answers
// Container, and one below a made object or a container, by item parent or by QObject parent,
// answers Addon. A widget counts only when it is one of the add-on's windows.
KsScriptOwnership::Owner KsScriptOwnership::ownerOf(const QObject* object) const {
  if (isMade(object)) return Owner::Addon;
  if (auto* item = qobject_cast<const QGraphicsObject*>(object)) {
    const Containers filled = containers();
    const auto isFilled = [&filled](const QObject* one) { return one != nullptr && filled.contains(one); };
    if (isFilled(item)) return Owner::Container;
    // Inside what it made or fills, by item or by object.
    for (const QGraphicsItem* above = item->parentItem(); above != nullptr; above = above->parentItem()) {
      const QGraphicsObject* holder = above->toGraphicsObject();
      if (isMade(holder) || isFilled(holder)) return Owner::Addon;
    }
    for (const QObject* above = item->parent(); above != nullptr; above = above->parent()) {
      if (isMade(above) || isFilled(above)) return Owner::Addon;
    }
    return Owner::Other;
  }
  if (auto* widget = qobject_cast<const QWidget*>(object)) {
    return m_scope != nullptr && m_scope->addonWindows().contains(const_cast<QWidget*>(widget)) ? Owner::Window : Owner::Other;
  }
  // A plain object inside one of the add-on's objects or windows (a window's request) is theirs.
  if (object->parent() != nullptr) {
    // Recurses up the parent chain. A Container parent is not passed down, so a plain child of a
    // container answers Other.
    const Owner parent = ownerOf(object->parent());
    if (parent == Owner::Addon || parent == Owner::Window) return parent;
  }
  return Owner::Other;
}
