#include "script/KsScriptWrap.h"

#include "script/KsScriptEngineState.h"
#include "script/KsScriptMemberGuards.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QGraphicsEffect>
#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QHash>
#include <QPointer>
#include <QRegExp>
#include <QScriptContext>
#include <QWidget>

#include <algorithm>

namespace {

using KsScriptWrap::Use;

constexpr char kScopeProperty[] = "KsScriptScope";
constexpr char kMadeProperty[] = "KsScriptMadeObjects";

// Left out of every wrapper; KsScriptMemberGuards gives them back to whom they belong.
constexpr QScriptEngine::QObjectWrapOptions kLeftOut = QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeSlots |
                                                       QScriptEngine::ExcludeSuperClassProperties |
                                                       QScriptEngine::ExcludeChildObjects;

// What an add-on's script constructed. An address is the add-on's only while its object lives:
// a new object at the address of a deleted one is not.
class MadeObjects {
 public:
  explicit MadeObjects(QScriptEngine* /*engine*/) {}

  void add(QObject* object) {
    m_objects.insert(object, object);
    if (m_objects.size() < m_sweepAt) return;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
      if (it.value().isNull()) {
        it = m_objects.erase(it);
      } else {
        ++it;
      }
    }
    m_sweepAt = std::max(kFirstSweep, 2 * m_objects.size());
  }

  bool contains(const QObject* object) const {
    const auto found = m_objects.constFind(object);
    return found != m_objects.constEnd() && found.value() == object;
  }

 private:
  static constexpr int kFirstSweep = 64;
  QHash<const QObject*, QPointer<QObject>> m_objects;
  int m_sweepAt { kFirstSweep };
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<MadeObjects>)

namespace {

// Whose an object is, as far as a script is concerned.
enum class Owner {
  Addon,      // made by its script, or inside its windows, its panel or what it made
  Window,     // one of its windows
  Container,  // a widget it fills: its windows' root widgets, the host's widget of its panel
  Other,      // framework objects, the host's and other add-ons' widgets
};

const KsScriptScope* scopeOf(const QScriptEngine* engine) {
  return static_cast<const KsScriptScope*>(engine->property(kScopeProperty).value<void*>());
}


QList<const QObject*> containersOf(const KsScriptScope* scope) {
  QList<const QObject*> containers;
  if (scope == nullptr) return containers;
  for (QWidget* window : scope->addonWindows()) {
    auto* frame = qobject_cast<DuiFrameWindow*>(window);
    if (frame && frame->rootWidget()) containers << frame->rootWidget();
  }
  if (scope->addonPanel()) containers << scope->addonPanel();
  return containers;
}

// Whether the item, or an item or object above it, is one the test accepts.
template <class Test>
bool isAbove(const QGraphicsObject* item, const Test& test) {
  for (const QGraphicsItem* above = item->parentItem(); above != nullptr; above = above->parentItem()) {
    if (test(above->toGraphicsObject())) return true;
  }
  for (const QObject* above = item->parent(); above != nullptr; above = above->parent()) {
    if (test(above)) return true;
  }
  return false;
}

Owner ownerOf(const QScriptEngine* engine, const QObject* object) {
  const MadeObjects* made = findEngineState<MadeObjects>(engine, kMadeProperty);
  const auto isMade = [made](const QObject* one) { return one != nullptr && made != nullptr && made->contains(one); };
  if (isMade(object)) return Owner::Addon;
  const KsScriptScope* scope = scopeOf(engine);
  if (auto* item = qobject_cast<const QGraphicsObject*>(object)) {
    const QList<const QObject*> containers = containersOf(scope);
    if (containers.contains(item)) return Owner::Container;
    const bool inside = isAbove(item, [&](const QObject* above) { return isMade(above) || containers.contains(above); });
    return inside ? Owner::Addon : Owner::Other;
  }
  if (auto* widget = qobject_cast<const QWidget*>(object)) {
    return scope != nullptr && scope->addonWindows().contains(const_cast<QWidget*>(widget)) ? Owner::Window : Owner::Other;
  }
  return Owner::Other;
}

QScriptValue wrap(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object == nullptr) return engine->nullValue();
  QScriptValue wrapper = engine->newQObject(object, ownership, kLeftOut | QScriptEngine::PreferExistingWrapperObject);
  KsScriptMemberGuards::attach(engine, wrapper, object);
  return wrapper;
}

// No argument: any name; a regular expression: names it matches; else the exact name.
bool nameMatches(const QObject* object, QScriptContext* context) {
  if (context->argumentCount() == 0) return true;
  const QScriptValue pattern = context->argument(0);
  if (pattern.isRegExp()) return pattern.toRegExp().indexIn(object->objectName()) != -1;
  return object->objectName() == pattern.toString();
}

// Only widgets are looked for: the other descendants of a window are Qt's own.
void collectWidgets(const QObject* parent, QScriptContext* context, QList<QGraphicsObject*>* found) {
  for (QObject* child : parent->children()) {
    auto* item = qobject_cast<QGraphicsObject*>(child);
    if (item != nullptr && nameMatches(child, context)) found->append(item);
    collectWidgets(child, context, found);
  }
}

QList<QGraphicsObject*> widgetsFound(QScriptContext* context) {
  QList<QGraphicsObject*> found;
  if (const QObject* object = context->thisObject().toQObject()) collectWidgets(object, context, &found);
  return found;
}

QScriptValue findChild(QScriptContext* context, QScriptEngine* engine) {
  const QList<QGraphicsObject*> found = widgetsFound(context);
  return found.isEmpty() ? engine->nullValue() : KsScriptWrap::reachedObject(engine, found.first());
}

QScriptValue findChildren(QScriptContext* context, QScriptEngine* engine) {
  const QList<QGraphicsObject*> found = widgetsFound(context);
  QScriptValue list = engine->newArray(static_cast<uint>(found.size()));
  for (int i = 0; i < found.size(); ++i) {
    list.setProperty(static_cast<quint32>(i), KsScriptWrap::reachedObject(engine, found.at(i)));
  }
  return list;
}

template <class T>
QScriptValue reachedToScript(QScriptEngine* engine, T* const& object) {
  return KsScriptWrap::reachedObject(engine, object);
}

template <class T>
void objectFromScript(const QScriptValue& value, T*& object) {
  object = qobject_cast<T*>(value.toQObject());
}

template <class T>
void registerConversion(QScriptEngine* engine) {
  qScriptRegisterMetaType<T*>(engine, reachedToScript<T>, objectFromScript<T>);
}

}  // namespace

namespace KsScriptWrap {

QScriptValue frameworkObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  return wrap(engine, object, ownership);
}

QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object != nullptr) engineState<MadeObjects>(engine, kMadeProperty)->add(object);
  return wrap(engine, object, ownership);
}

QScriptValue reachedObject(QScriptEngine* engine, QObject* object) {
  return wrap(engine, object, QScriptEngine::QtOwnership);
}

bool mayUse(const QScriptEngine* engine, const QObject* object, Use use) {
  if (object == nullptr) return false;
  const Owner owner = ownerOf(engine, object);
  switch (use) {
    case Use::Read: return true;
    case Use::Delete: return owner == Owner::Addon;
    case Use::Change: return owner == Owner::Addon || owner == Owner::Window;
    case Use::BuildInto:
    case Use::ReachChildren: return owner == Owner::Addon || owner == Owner::Container;
  }
  return false;
}

QString nameOf(const QObject* object) {
  if (object == nullptr) return QStringLiteral("a deleted object");
  return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName();
}

QScriptValue refuse(QScriptContext* context, const QString& what) {
  return context->throwError(QScriptContext::TypeError, what + QStringLiteral(": it is not the add-on's"));
}

QScriptValue refuseBuildingInto(QScriptContext* context, const QObject* object) {
  return refuse(context, nameOf(object) + QStringLiteral(" cannot hold the add-on's widgets"));
}

void install(QScriptEngine* engine) {
  registerConversion<QObject>(engine);
  registerConversion<QWidget>(engine);
  registerConversion<QGraphicsObject>(engine);
  registerConversion<QGraphicsWidget>(engine);
  registerConversion<QGraphicsEffect>(engine);  // the property "effect" of every widget
  // Every wrapper's prototypes end in the engine's QObject prototype.
  QObject probe;
  QScriptValue prototype = engine->newQObject(&probe).prototype();
  prototype.setProperty(QStringLiteral("findChild"), engine->newFunction(findChild), QScriptValue::SkipInEnumeration);
  prototype.setProperty(QStringLiteral("findChildren"), engine->newFunction(findChildren), QScriptValue::SkipInEnumeration);
}

void setScope(QScriptEngine* engine, const KsScriptScope* scope) {
  engine->setProperty(kScopeProperty, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(scope))));
}

}  // namespace KsScriptWrap
