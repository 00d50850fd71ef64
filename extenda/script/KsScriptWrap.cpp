#include "script/KsScriptWrap.h"

#include "KsAddonLog.h"
#include "script/KsScriptEngineState.h"
#include "script/KsScriptMemberGuards.h"
#include "script/KsScriptOwnership.h"
#include "uiforge/KsBinaryStream32.h"

#include <QGraphicsEffect>
#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegExp>
#include <QScriptContext>
#include <QScriptValueIterator>
#include <QSet>
#include <QWidget>

#include <array>
#include <utility>

namespace {

using KsScriptWrap::Use;

// The engine property under which engineState keeps each engine's ObjectTypes.
constexpr char kTypesProperty[] = "KsScriptObjectTypes";

// QtScript's wrapper behind every stand-in: all members (the stand-in decides who may use them),
// no children by name (the stand-in reaches those itself).
constexpr QScriptEngine::QObjectWrapOptions kQtWrapper =
    QScriptEngine::ExcludeChildObjects | QScriptEngine::PreferExistingWrapperObject;
// A value prototype shows only what its own class declares.
constexpr QScriptEngine::QObjectWrapOptions kValuePrototype =
    QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeSlots |
    QScriptEngine::ExcludeChildObjects | QScriptEngine::PreferExistingWrapperObject;

// The pointer types the engine converts through reachedObject, and the classes whose types it
// has walked.
struct ObjectTypes {
  // Takes the engine only because engineState builds each state from it; this state needs nothing
  // from the engine.
  explicit ObjectTypes(QScriptEngine* /*engine*/) {}

  // Pointer type ids that already have converters in this engine, so each type is registered once
  // per engine.
  QSet<int> registered;
  // Classes that registerObjectTypesOf has already walked, so each class's members are scanned
  // once per engine.
  QSet<const QMetaObject*> walked;
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<ObjectTypes>)

namespace {

QScriptValue wrap(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  if (object == nullptr) return engine->nullValue();
  // Runs before wrapping, so any method or property of the class that passes an object type
  // already has its converter when the script first uses it.
  KsScriptWrap::registerObjectTypesOf(engine, object->metaObject());
  return KsScriptMemberGuards::standIn(engine, engine->newQObject(object, ownership, kQtWrapper));
}

// A copy of a stream the add-on does not own, which it reads from the stream's read position (a
// host may have read a header before handing it on) without moving that position, or any other
// reader's copy's. Its own neither: it is read, not changed.
QScriptValue streamCopy(QScriptEngine* engine, const KsBinaryStream* stream) {
  // Copies only the unread part: a 10-byte stream at position 4 gives a copy of the last 6 bytes.
  const QByteArray unread = stream->data().mid(stream->position());
  // The copy keeps its class, so a BinaryStream32 stays a BinaryStream32.
  KsBinaryStream* copy = qobject_cast<const KsBinaryStream32*>(stream) != nullptr ? new KsBinaryStream32(unread)
                                                                                 : new KsBinaryStream(unread);
  // The copy is not recorded as made; the engine deletes it once it is collected.
  return wrap(engine, copy, QScriptEngine::ScriptOwnership);
}

// No argument: any name; a regular expression: names it matches; else the exact name.
bool nameMatches(const QObject* object, QScriptContext* context) {
  if (context->argumentCount() == 0) return true;
  const QScriptValue pattern = context->argument(0);
  // indexIn searches the whole name, so the pattern only has to occur somewhere in it: /ok/
  // matches "okButton".
  if (pattern.isRegExp()) return pattern.toRegExp().indexIn(object->objectName()) != -1;
  // Any other argument is compared as a string, including letter case.
  return object->objectName() == pattern.toString();
}

// Only widgets are looked for: the other descendants of a window are Qt's own.
void collectWidgets(const QObject* parent, QScriptContext* context, QList<QGraphicsObject*>* found) {
  // Depth first, with children in their own order. The recursion also descends under non-widget
  // children, so a widget below a plain QObject is still found.
  for (QObject* child : parent->children()) {
    auto* item = qobject_cast<QGraphicsObject*>(child);
    if (item != nullptr && nameMatches(child, context)) found->append(item);
    collectWidgets(child, context, found);
  }
}

QList<QGraphicsObject*> widgetsFound(QScriptContext* context) {
  QList<QGraphicsObject*> found;
  // A this that wraps no object finds nothing.
  if (const QObject* object = KsScriptWrap::objectOf(context->thisObject())) collectWidgets(object, context, &found);
  return found;
}

QScriptValue findChild(QScriptContext* context, QScriptEngine* engine) {
  const QList<QGraphicsObject*> found = widgetsFound(context);
  // Returns the first match in depth-first order. Results pass through reachedObject, so the usual
  // ownership rules and stream copying apply.
  return found.isEmpty() ? engine->nullValue() : KsScriptWrap::reachedObject(engine, found.first());
}

QScriptValue findChildren(QScriptContext* context, QScriptEngine* engine) {
  const QList<QGraphicsObject*> found = widgetsFound(context);
  // An empty array when nothing matches, where findChild gives null.
  QScriptValue list = engine->newArray(static_cast<uint>(found.size()));
  for (int i = 0; i < found.size(); ++i) {
    list.setProperty(static_cast<quint32>(i), KsScriptWrap::reachedObject(engine, found.at(i)));
  }
  return list;
}

// As QtScript shows an object: its class and object name.
QScriptValue objectToString(QScriptContext* context, QScriptEngine* /*engine*/) {
  const QObject* object = KsScriptWrap::objectOf(context->thisObject());
  // Any this that wraps no object shows as a plain object.
  if (object == nullptr) return QStringLiteral("[object Object]");
  // For example, an object shows as DuiPushButton(name = "ok").
  return QStringLiteral("%1(name = \"%2\")").arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
}

// Calls the handler, its data, with the stand-ins of what it is handed.
QScriptValue callGuarded(QScriptContext* context, QScriptEngine* engine) {
  QScriptValueList arguments;
  for (int i = 0; i < context->argumentCount(); ++i) arguments << KsScriptWrap::reachedValue(engine, context->argument(i));
  // guardedHandler stored the script's own handler as the data of this function.
  QScriptValue handler = context->callee().data();
  return handler.call(KsScriptWrap::reachedValue(engine, context->thisObject()), arguments);
}

// The object a variant holds a pointer to; null when it holds none.
QObject* objectInVariant(const QVariant& variant) {
  // Only variants whose type is a pointer to a QObject class qualify; any other variant, including
  // an invalid one, gives null.
  if (!QMetaType::typeFlags(variant.userType()).testFlag(QMetaType::PointerToQObject)) return nullptr;
  // constData points at the stored pointer itself, hence the extra dereference.
  return *static_cast<QObject* const*>(variant.constData());
}

// Objects of a pointer type come back from scripts only as that type's class. A conversion
// function knows no type, so each type takes one of these slots, which says its class.
constexpr std::size_t kObjectTypeSlots = 128;

struct ObjectTypeSlots {
  // Maps each pointer type id to its slot. Slots are handed out in order and are never freed.
  QHash<int, std::size_t> slotOfType;
  // The class of each slot, read by objectFromScript<N>.
  std::array<const QMetaObject*, kObjectTypeSlots> classes {};
};

ObjectTypeSlots& objectTypeSlots() {
  static ObjectTypeSlots table;
  return table;
}

template <std::size_t N>
void objectFromScript(const QScriptValue& value, void* out) {
  QObject* object = KsScriptWrap::objectOf(value);
  // objectFromScript<N> reads its class from slot N, so the converter carries a class that
  // QtScript's demarshal signature cannot pass. meta->cast gives null unless the object is of that
  // class or derives from it: a plain QObject passed where QWidget* is expected becomes null.
  const QMetaObject* meta = objectTypeSlots().classes[N];
  *static_cast<QObject**>(out) = object != nullptr && meta != nullptr ? meta->cast(object) : nullptr;
}

// Used once every slot is taken: any value converts to null.
void nothingFromScript(const QScriptValue& /*value*/, void* out) { *static_cast<QObject**>(out) = nullptr; }

template <std::size_t... N>
constexpr std::array<QScriptEngine::DemarshalFunction, sizeof...(N)> fromScriptSlots(std::index_sequence<N...> /*indexes*/) {
  // Expands at compile time to objectFromScript<0> through objectFromScript<127>, one function for
  // each slot.
  return {&objectFromScript<N>...};
}

constexpr std::array<QScriptEngine::DemarshalFunction, kObjectTypeSlots> kFromScript =
    fromScriptSlots(std::make_index_sequence<kObjectTypeSlots>());

QScriptEngine::DemarshalFunction fromScriptFor(int pointerTypeId) {
  ObjectTypeSlots& table = objectTypeSlots();
  // A type that any engine has seen before gets the same slot's function again.
  const auto found = table.slotOfType.constFind(pointerTypeId);
  if (found != table.slotOfType.constEnd()) return kFromScript[*found];
  // The next free slot equals the number of types already assigned, so the third new type gets
  // slot 2.
  const std::size_t slot = static_cast<std::size_t>(table.slotOfType.size());
  // When the table is full, the type is logged. Script values of that type then convert to null,
  // while objectToScript still sends its objects to scripts.
  if (slot >= kObjectTypeSlots) {
    ADDON_LOG(1, QStringLiteral("scripts pass no %1: too many object types").arg(QString::fromLatin1(QMetaType::typeName(pointerTypeId))));
    return nothingFromScript;
  }
  // The class is filled in before the slot is published. If the type has no known class, this
  // stays null and the conversion gives null.
  table.classes[slot] = QMetaType::metaObjectForType(pointerTypeId);
  table.slotOfType.insert(pointerTypeId, slot);
  return kFromScript[slot];
}

QScriptValue objectToScript(QScriptEngine* engine, const void* in) {
  // `in` points at the pointer, and the object it holds reaches the script as reachedObject
  // decides.
  return KsScriptWrap::reachedObject(engine, *static_cast<QObject* const*>(in));
}

}  // namespace

namespace KsScriptWrap {

QScriptValue offeredObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  // The object is recorded as offered to this add-on, then wrapped with the ownership the caller
  // gives.
  KsScriptOwnership::of(engine)->offer(object);
  return wrap(engine, object, ownership);
}

QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  // Recorded together with its ownership, so reachedObject later wraps the object the same way.
  KsScriptOwnership::of(engine)->addMade(object, ownership);
  return wrap(engine, object, ownership);
}

// For native objects made for the add-on: they count as made by it, but have QtOwnership, so the
// engine never deletes them.
void adopt(QScriptEngine* engine, QObject* object) { KsScriptOwnership::of(engine)->addMade(object, QScriptEngine::QtOwnership); }

void offer(QScriptEngine* engine, QObject* object) { KsScriptOwnership::of(engine)->offer(object); }

QScriptValue reachedObject(QScriptEngine* engine, QObject* object) {
  const KsScriptOwnership* ownership = KsScriptOwnership::of(engine);
  // What the script made keeps the one value its constructor gave it.
  if (const QScriptEngine::ValueOwnership* made = ownership->madeAs(object)) return wrap(engine, object, *made);
  const auto* stream = qobject_cast<const KsBinaryStream*>(object);
  // A stream that was neither offered nor may be changed reaches the script only as a copy of its
  // unread bytes. Reading the copy never moves the native stream's position.
  if (stream != nullptr && !ownership->isOffered(stream) && !ownership->mayUse(stream, Use::Change)) {
    return streamCopy(engine, stream);
  }
  // Anything else is wrapped with QtOwnership, so the engine does not delete it.
  return wrap(engine, object, QScriptEngine::QtOwnership);
}

QScriptValue reachedValue(QScriptEngine* engine, const QScriptValue& value) {
  // Primitives, objects with a script class, and functions are returned unchanged.
  if (!value.isObject() || value.scriptClass() != nullptr || value.isFunction()) return value;
  if (value.isQObject()) return reachedObject(engine, value.toQObject());
  if (value.isVariant()) {
    QObject* object = objectInVariant(value.toVariant());
    // A variant that holds no object pointer, such as a QColor, is returned unchanged.
    return object != nullptr ? reachedObject(engine, object) : value;
  }
  // Arrays and objects QtScript made of lists and maps, walked without recursion; each object once.
  QList<QScriptValue> unwalked {value};
  // Objects already queued are skipped, so a cycle such as a.self = a still ends.
  QSet<qint64> walked {value.objectId()};
  while (!unwalked.isEmpty()) {
    QScriptValue holder = unwalked.takeLast();
    QScriptValueIterator it(holder);
    while (it.hasNext()) {
      it.next();
      const QScriptValue inside = it.value();
      if (!inside.isObject() || inside.scriptClass() != nullptr || inside.isFunction()) continue;
      if (inside.isQObject() || inside.isVariant()) {
        // reachedValue is called for wrappers and variants, which it handles without walking
        // further.
        const QScriptValue guarded = reachedValue(engine, inside);
        // An entry is replaced in place only when its guarded value differs.
        if (!guarded.strictlyEquals(inside)) holder.setProperty(it.scriptName(), guarded);
      } else if (!walked.contains(inside.objectId())) {
        // Plain objects and arrays are queued so that their own entries get walked.
        walked.insert(inside.objectId());
        unwalked.append(inside);
      }
    }
  }
  // Returns the same object it was given, with its entries changed in place.
  return value;
}

// True when no parameter's type is unknown, QVariant, a variant list, map or hash, or QObjectList.
// A signal with no parameters counts as plain.
bool hasPlainArguments(const QMetaMethod& signal) {
  for (int i = 0; i < signal.parameterCount(); ++i) {
    const int type = signal.parameterType(i);
    if (type == QMetaType::UnknownType || type == QMetaType::QVariant || type == QMetaType::QVariantList ||
        type == QMetaType::QVariantMap || type == QMetaType::QVariantHash || type == qMetaTypeId<QObjectList>()) {
      return false;
    }
  }
  return true;
}

QScriptValue guardedHandler(QScriptEngine* engine, const QScriptValue& handler) {
  // Builds a new function on every call; the handler rides in its data, and callGuarded calls it.
  QScriptValue through = engine->newFunction(callGuarded);
  through.setData(handler);
  return through;
}

QScriptValue valuePrototype(QScriptEngine* engine, QObject* prototype) {
  // kValuePrototype shows only the prototype class's own members. QtOwnership means the engine
  // never deletes the shared prototype instance.
  return engine->newQObject(prototype, QScriptEngine::QtOwnership, kValuePrototype);
}

QObject* objectOf(const QScriptValue& value) {
  const QScriptValue qtWrapper = KsScriptMemberGuards::qtWrapperOf(value);
  return qtWrapper.isValid() ? qtWrapper.toQObject() : value.toQObject();
}

bool mayUse(const QScriptEngine* engine, const QObject* object, Use use) {
  const KsScriptOwnership* ownership = KsScriptOwnership::find(engine);
  // An engine that has no ownership state yet allows only reading, and only of a non-null object.
  if (ownership == nullptr) return object != nullptr && use == Use::Read;
  return ownership->mayUse(object, use);
}

bool isOffered(const QScriptEngine* engine, const QObject* object) {
  const KsScriptOwnership* ownership = KsScriptOwnership::find(engine);
  // Without an ownership state, nothing has been offered.
  return ownership != nullptr && ownership->isOffered(object);
}

bool isScriptInterface(const QScriptEngine* engine, const QObject* object) {
  const KsScriptOwnership* ownership = KsScriptOwnership::find(engine);
  return ownership != nullptr && ownership->isScriptInterface(object);
}

QString nameOf(const QObject* object) {
  // A null pointer, such as a QPointer whose object has been deleted, is named as a deleted
  // object.
  if (object == nullptr) return QStringLiteral("a deleted object");
  // Uses the object name when one is set, else the class name, so an unnamed DuiPushButton shows
  // as DuiPushButton.
  return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName();
}

QString notTheAddons(const QString& what) { return what + QStringLiteral(": it is not the add-on's"); }

QScriptValue refuseBuildingInto(QScriptContext* context, const QObject* object) {
  // For a widget named "panel", the message reads: panel cannot hold the add-on's widgets: it is
  // not the add-on's.
  return refuse(context, notTheAddons(nameOf(object) + QStringLiteral(" cannot hold the add-on's widgets")));
}

QScriptValue typeError(QScriptContext* context, const QString& what) {
  return context->throwError(QScriptContext::TypeError, what);
}

void registerObjectType(QScriptEngine* engine, int pointerTypeId) {
  // Types that are not pointers to a QObject class are ignored, so registerObjectTypesOf can pass
  // every parameter and property type without checking.
  if (!QMetaType::typeFlags(pointerTypeId).testFlag(QMetaType::PointerToQObject)) return;
  ObjectTypes* types = engineState<ObjectTypes>(engine, kTypesProperty);
  // A type is registered once per engine, while the slot table it draws on is shared across
  // engines.
  if (types->registered.contains(pointerTypeId)) return;
  types->registered.insert(pointerTypeId);
  qScriptRegisterMetaType_helper(engine, pointerTypeId, objectToScript, fromScriptFor(pointerTypeId), QScriptValue());
}

void registerObjectTypesOf(QScriptEngine* engine, const QMetaObject* meta) {
  ObjectTypes* types = engineState<ObjectTypes>(engine, kTypesProperty);
  // methodCount and propertyCount include inherited members, so one walk covers the base classes'
  // signatures. Each subclass is still walked on its own.
  if (types->walked.contains(meta)) return;
  types->walked.insert(meta);
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    // Return types are registered too, so an object that a slot returns converts through
    // reachedObject.
    registerObjectType(engine, method.returnType());
    for (int p = 0; p < method.parameterCount(); ++p) registerObjectType(engine, method.parameterType(p));
  }
  for (int i = 0; i < meta->propertyCount(); ++i) registerObjectType(engine, meta->property(i).userType());
}

QList<const QMetaObject*> objectClasses(const QScriptEngine* engine) {
  QList<const QMetaObject*> classes;
  if (const ObjectTypes* types = findEngineState<ObjectTypes>(engine, kTypesProperty)) {
    // One class for each registered type, in the set's order, which is arbitrary.
    for (int type : types->registered) classes << QMetaType::metaObjectForType(type);
  }
  return classes;
}

void install(QScriptEngine* engine) {
  // The common base pointer types are registered before any class gets walked.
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
  // QtScript's own prototype of its wrappers, which a script meets above a value prototype: its
  // searches would hand out QtScript's wrappers of whatever they find.
  QObject probe;
  // A temporary object gives access to the prototype QtScript uses for its QObject wrappers. The
  // probe is destroyed on return, but the prototype stays.
  QScriptValue qtObjectPrototype = engine->newQObject(&probe, QScriptEngine::QtOwnership).prototype();
  // Setting an invalid QScriptValue removes the property from that prototype.
  qtObjectPrototype.setProperty(QStringLiteral("findChild"), QScriptValue());
  qtObjectPrototype.setProperty(QStringLiteral("findChildren"), QScriptValue());
}

// The scope is stored in the engine's ownership state, which is created here if it does not exist
// yet.
void setScope(QScriptEngine* engine, const KsScriptScope* scope) { KsScriptOwnership::of(engine)->setScope(scope); }

}  // namespace KsScriptWrap
