#include "script/KsScriptWrap.h"

#include "KsAddonLog.h"
#include "script/KsScriptEngineState.h"
#include "script/KsScriptMemberGuards.h"
#include "script/KsScriptObjectProxy.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QGraphicsEffect>
#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QRegExp>
#include <QScriptContext>
#include <QScriptContextInfo>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace {

using KsScriptWrap::Use;

constexpr char kScopeProperty[] = "KsScriptScope";
constexpr char kObjectsProperty[] = "KsScriptObjects";
constexpr char kTypesProperty[] = "KsScriptObjectTypes";
constexpr char kPendingProperty[] = "KsScriptPendingRefusals";
const QString kLoggedMark = QStringLiteral("ksLogged");

// QtScript's wrapper behind every stand-in: all members (the stand-in decides who may use them),
// no children by name (the stand-in reaches those itself).
constexpr QScriptEngine::QObjectWrapOptions kQtWrapper =
    QScriptEngine::ExcludeChildObjects | QScriptEngine::PreferExistingWrapperObject;
// A value prototype shows only what its own class declares.
constexpr QScriptEngine::QObjectWrapOptions kValuePrototype =
    QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeSlots |
    QScriptEngine::ExcludeChildObjects | QScriptEngine::PreferExistingWrapperObject;

// Objects of a set that count only while they live: a new object at the address of a deleted one
// is not in it.
template <class Value>
class LiveObjects {
 public:
  void insert(QObject* object, Value value) {
    m_objects.insert(object, Entry {object, value});
    if (m_objects.size() < m_sweepAt) return;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
      if (it->object.isNull()) {
        it = m_objects.erase(it);
      } else {
        ++it;
      }
    }
    m_sweepAt = std::max(kFirstSweep, 2 * m_objects.size());
  }

  const Value* find(const QObject* object) const {
    const auto found = m_objects.constFind(object);
    return found != m_objects.constEnd() && found->object == object ? &found->value : nullptr;
  }

 private:
  struct Entry {
    QPointer<QObject> object;
    Value value;
  };
  static constexpr int kFirstSweep = 64;
  QHash<const QObject*, Entry> m_objects;
  int m_sweepAt { kFirstSweep };
};

// What an add-on's script constructed (with the ownership its value has), and what the host
// offered it on purpose.
struct ScriptObjects {
  explicit ScriptObjects(QScriptEngine* /*engine*/) {}

  LiveObjects<QScriptEngine::ValueOwnership> made;
  LiveObjects<bool> offered;
};

// How many refusals of all engines wait for their line: most of the time none, and the framework
// asks on every return from a script.
std::atomic<int> g_pendingRefusals { 0 };

// Refusals thrown where the script's line is not known yet, with the errors that will carry it.
struct PendingRefusals {
  explicit PendingRefusals(QScriptEngine* /*engine*/) {}
  ~PendingRefusals() { g_pendingRefusals -= refusals.size(); }
  PendingRefusals(const PendingRefusals&) = delete;
  PendingRefusals& operator=(const PendingRefusals&) = delete;

  QList<QPair<QScriptValue, QString>> refusals;
  bool flushPosted { false };
};

// The pointer types the engine converts through reachedObject, and the classes whose types it
// has walked.
struct ObjectTypes {
  explicit ObjectTypes(QScriptEngine* /*engine*/) {}

  QSet<int> registered;
  QSet<const QMetaObject*> walked;
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<ScriptObjects>)
Q_DECLARE_METATYPE(QSharedPointer<PendingRefusals>)
Q_DECLARE_METATYPE(QSharedPointer<ObjectTypes>)

namespace {

// Whose an object is, as far as a script is concerned.
enum class Owner {
  Addon,      // made by its script or for it, or inside its windows, its panel or what it made
  Window,     // one of its windows
  Container,  // a widget it fills: its windows' root widgets, the host's widget of its panel
  Other,      // framework objects, the host's and other add-ons' objects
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
  const ScriptObjects* objects = findEngineState<ScriptObjects>(engine, kObjectsProperty);
  const auto isMade = [objects](const QObject* one) {
    return one != nullptr && objects != nullptr && objects->made.find(one) != nullptr;
  };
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
  // A plain object inside one of the add-on's objects or windows (a window's request) is theirs.
  if (object != nullptr && object->parent() != nullptr) {
    const Owner parent = ownerOf(engine, object->parent());
    if (parent == Owner::Addon || parent == Owner::Window) return parent;
  }
  return Owner::Other;
}

QScriptValue wrap(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object == nullptr) return engine->nullValue();
  KsScriptWrap::registerObjectTypesOf(engine, object->metaObject());
  return KsScriptMemberGuards::standIn(engine, engine->newQObject(object, ownership, kQtWrapper));
}

// The file and line of the script code nearest to the context.
QString scriptPlace(QScriptContext* context) {
  for (QScriptContext* frame = context; frame != nullptr; frame = frame->parentContext()) {
    const QScriptContextInfo info(frame);
    if (info.lineNumber() > 0) return QStringLiteral("file:%1 line:%2").arg(info.fileName()).arg(info.lineNumber());
  }
  return QStringLiteral("file: line:0");
}

void logRefusalAt(const QScriptEngine* engine, const QString& place, const QString& why) {
  ADDON_LOG(1, QStringLiteral("[Script refusal] addonId:%1 %2 %3").arg(engine->property("AddonId").toString(), place, why));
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
  if (const QObject* object = KsScriptWrap::objectOf(context->thisObject())) collectWidgets(object, context, &found);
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

// As QtScript shows an object: its class and object name.
QScriptValue objectToString(QScriptContext* context, QScriptEngine* /*engine*/) {
  const QObject* object = KsScriptWrap::objectOf(context->thisObject());
  if (object == nullptr) return QStringLiteral("[object Object]");
  return QStringLiteral("%1(name = \"%2\")").arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
}

// Objects of a pointer type come back from scripts only as that type's class. A conversion
// function knows no type, so each type takes one of these slots, which says its class.
constexpr std::size_t kObjectTypeSlots = 128;

struct ObjectTypeSlots {
  QHash<int, std::size_t> slotOfType;
  std::array<const QMetaObject*, kObjectTypeSlots> classes {};
};

ObjectTypeSlots& objectTypeSlots() {
  static ObjectTypeSlots table;
  return table;
}

template <std::size_t N>
void objectFromScript(const QScriptValue& value, void* out) {
  QObject* object = KsScriptWrap::objectOf(value);
  const QMetaObject* meta = objectTypeSlots().classes[N];
  *static_cast<QObject**>(out) = object != nullptr && meta != nullptr ? meta->cast(object) : nullptr;
}

void nothingFromScript(const QScriptValue& /*value*/, void* out) { *static_cast<QObject**>(out) = nullptr; }

template <std::size_t... N>
constexpr std::array<QScriptEngine::DemarshalFunction, sizeof...(N)> fromScriptSlots(std::index_sequence<N...> /*indexes*/) {
  return {&objectFromScript<N>...};
}

constexpr std::array<QScriptEngine::DemarshalFunction, kObjectTypeSlots> kFromScript =
    fromScriptSlots(std::make_index_sequence<kObjectTypeSlots>());

QScriptEngine::DemarshalFunction fromScriptFor(int pointerTypeId) {
  ObjectTypeSlots& table = objectTypeSlots();
  const auto found = table.slotOfType.constFind(pointerTypeId);
  if (found != table.slotOfType.constEnd()) return kFromScript[*found];
  const std::size_t slot = static_cast<std::size_t>(table.slotOfType.size());
  if (slot >= kObjectTypeSlots) {
    ADDON_LOG(1, QStringLiteral("scripts pass no %1: too many object types").arg(QString::fromLatin1(QMetaType::typeName(pointerTypeId))));
    return nothingFromScript;
  }
  table.classes[slot] = QMetaType::metaObjectForType(pointerTypeId);
  table.slotOfType.insert(pointerTypeId, slot);
  return kFromScript[slot];
}

QScriptValue objectToScript(QScriptEngine* engine, const void* in) {
  return KsScriptWrap::reachedObject(engine, *static_cast<QObject* const*>(in));
}

}  // namespace

namespace KsScriptWrap {

QScriptValue frameworkObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  return wrap(engine, object, ownership);
}

QScriptValue offeredObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object != nullptr) engineState<ScriptObjects>(engine, kObjectsProperty)->offered.insert(object, true);
  return wrap(engine, object, ownership);
}

QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object != nullptr) engineState<ScriptObjects>(engine, kObjectsProperty)->made.insert(object, ownership);
  return wrap(engine, object, ownership);
}

void adopt(QScriptEngine* engine, QObject* object) {
  if (object != nullptr) engineState<ScriptObjects>(engine, kObjectsProperty)->made.insert(object, QScriptEngine::QtOwnership);
}

QScriptValue reachedObject(QScriptEngine* engine, QObject* object) {
  // What the script made keeps the one value its constructor gave it.
  const ScriptObjects* objects = findEngineState<ScriptObjects>(engine, kObjectsProperty);
  const QScriptEngine::ValueOwnership* made = objects != nullptr ? objects->made.find(object) : nullptr;
  return wrap(engine, object, made != nullptr ? *made : QScriptEngine::QtOwnership);
}

QScriptValue valuePrototype(QScriptEngine* engine, QObject* prototype) {
  return engine->newQObject(prototype, QScriptEngine::QtOwnership, kValuePrototype);
}

QObject* objectOf(const QScriptValue& value) {
  const QScriptValue qtWrapper = KsScriptMemberGuards::qtWrapperOf(value);
  return qtWrapper.isValid() ? qtWrapper.toQObject() : value.toQObject();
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

bool isOffered(const QScriptEngine* engine, const QObject* object) {
  if (qobject_cast<const KsScriptObjectProxy*>(object) != nullptr) return true;
  const ScriptObjects* objects = findEngineState<ScriptObjects>(engine, kObjectsProperty);
  return objects != nullptr && objects->offered.find(object) != nullptr;
}

bool isScriptInterface(const QScriptEngine* engine, const QObject* object) {
  const KsScriptScope* scope = scopeOf(engine);
  return object != nullptr && scope != nullptr && scope->scriptInterface() == object;
}

QString nameOf(const QObject* object) {
  if (object == nullptr) return QStringLiteral("a deleted object");
  return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName();
}

QString notTheAddons(const QString& what) { return what + QStringLiteral(": it is not the add-on's"); }

void logRefusal(QScriptContext* context, const QString& why) {
  logPendingRefusals(context->engine());
  logRefusalAt(context->engine(), scriptPlace(context), why);
}

QScriptValue refuse(QScriptContext* context, const QString& why) {
  logRefusal(context, why);
  QScriptValue error = context->throwError(QScriptContext::TypeError, why);
  markLogged(error);
  return error;
}

void refuseWrite(QScriptContext* context, const QString& why) {
  QScriptEngine* engine = context->engine();
  logPendingRefusals(engine);
  QScriptValue error = context->throwError(QScriptContext::TypeError, why);
  markLogged(error);
  PendingRefusals* pending = engineState<PendingRefusals>(engine, kPendingProperty);
  pending->refusals.append(qMakePair(error, why));
  ++g_pendingRefusals;
  // Should no script run again soon, the event loop logs it.
  if (pending->flushPosted) return;
  pending->flushPosted = true;
  QTimer::singleShot(0, engine, [engine] { logPendingRefusals(engine); });
}

void logPendingRefusals(QScriptEngine* engine) {
  if (g_pendingRefusals.load(std::memory_order_relaxed) == 0) return;
  PendingRefusals* pending = findEngineState<PendingRefusals>(engine, kPendingProperty);
  if (pending == nullptr) return;
  pending->flushPosted = false;
  g_pendingRefusals -= pending->refusals.size();
  for (const auto& refusal : std::exchange(pending->refusals, {})) {
    const QScriptValue error = refusal.first;
    const QString place = QStringLiteral("file:%1 line:%2")
                              .arg(error.property(QStringLiteral("fileName")).toString())
                              .arg(error.property(QStringLiteral("lineNumber")).toInt32());
    logRefusalAt(engine, place, refusal.second);
  }
}

QScriptValue refuseBuildingInto(QScriptContext* context, const QObject* object) {
  return refuse(context, notTheAddons(nameOf(object) + QStringLiteral(" cannot hold the add-on's widgets")));
}

QScriptValue typeError(QScriptContext* context, const QString& what) {
  return context->throwError(QScriptContext::TypeError, what);
}

bool isLogged(const QScriptValue& exception) { return exception.isObject() && exception.property(kLoggedMark).toBool(); }

void markLogged(QScriptValue exception) {
  if (exception.isObject()) exception.setProperty(kLoggedMark, true, QScriptValue::SkipInEnumeration);
}

void registerObjectType(QScriptEngine* engine, int pointerTypeId) {
  if (!QMetaType::typeFlags(pointerTypeId).testFlag(QMetaType::PointerToQObject)) return;
  ObjectTypes* types = engineState<ObjectTypes>(engine, kTypesProperty);
  if (types->registered.contains(pointerTypeId)) return;
  types->registered.insert(pointerTypeId);
  qScriptRegisterMetaType_helper(engine, pointerTypeId, objectToScript, fromScriptFor(pointerTypeId), QScriptValue());
}

void registerObjectTypesOf(QScriptEngine* engine, const QMetaObject* meta) {
  ObjectTypes* types = engineState<ObjectTypes>(engine, kTypesProperty);
  if (types->walked.contains(meta)) return;
  types->walked.insert(meta);
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    registerObjectType(engine, method.returnType());
    for (int p = 0; p < method.parameterCount(); ++p) registerObjectType(engine, method.parameterType(p));
  }
  for (int i = 0; i < meta->propertyCount(); ++i) registerObjectType(engine, meta->property(i).userType());
}

QList<const QMetaObject*> objectClasses(const QScriptEngine* engine) {
  QList<const QMetaObject*> classes;
  if (const ObjectTypes* types = findEngineState<ObjectTypes>(engine, kTypesProperty)) {
    for (int type : types->registered) classes << QMetaType::metaObjectForType(type);
  }
  return classes;
}

void install(QScriptEngine* engine) {
  registerObjectType(engine, qMetaTypeId<QObject*>());
  registerObjectType(engine, qMetaTypeId<QWidget*>());
  registerObjectType(engine, qMetaTypeId<QGraphicsObject*>());
  registerObjectType(engine, qMetaTypeId<QGraphicsWidget*>());
  registerObjectType(engine, qMetaTypeId<QGraphicsEffect*>());  // the property "effect" of every widget
  QScriptValue prototype = KsScriptMemberGuards::standInPrototype(engine);
  const QScriptValue::PropertyFlags hidden = QScriptValue::SkipInEnumeration;
  prototype.setProperty(QStringLiteral("findChild"), engine->newFunction(findChild), hidden);
  prototype.setProperty(QStringLiteral("findChildren"), engine->newFunction(findChildren), hidden);
  prototype.setProperty(QStringLiteral("toString"), engine->newFunction(objectToString), hidden);
}

void setScope(QScriptEngine* engine, const KsScriptScope* scope) {
  engine->setProperty(kScopeProperty, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(scope))));
}

}  // namespace KsScriptWrap
