#include "script/KsScriptMemberGuards.h"

#include "script/KsScriptClassMembers.h"
#include "script/KsScriptEngineState.h"
#include "script/KsScriptMemberRules.h"
#include "script/KsScriptOwnership.h"
#include "script/KsScriptWrap.h"

#include <QHash>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScriptClass>
#include <QScriptContext>
#include <QScriptString>
#include <QScriptable>
#include <QVarLengthArray>

#include <typeinfo>

namespace {

using KsScriptMemberRules::Call;
using KsScriptMemberRules::MethodRule;
using KsScriptMemberRules::Pass;
using KsScriptWrap::Use;

constexpr char kGuardsProperty[] = "KsScriptMemberGuards";

// What a name stands for on a stand-in besides its class's members (whose ids follow).
enum : uint { kGone = 1, kDynamicProperty, kChild, kFirstMemberId };

const QScriptValue::PropertyFlags kFixed =
    QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;

QScriptValue deletedObject(QScriptContext* context, const QString& member) {
  return context->throwError(QStringLiteral("cannot access member `%1' of deleted QObject").arg(member));
}

QScriptValue callMember(QScriptContext* context, QScriptEngine* engine, void* member);
QScriptValue connectSignal(QScriptContext* context, QScriptEngine* engine, void* member);
QScriptValue disconnectSignal(QScriptContext* context, QScriptEngine* engine, void* member);

// The class of every stand-in of one engine. A stand-in's data is QtScript's wrapper of its object,
// whose data is a plain object that keeps the stand-in (as its data) and the functions of the
// members read from it (by name), so that a member read twice is the same function.
class StandInClass : public QScriptClass {
 public:
  explicit StandInClass(QScriptEngine* engine)
      : QScriptClass(engine), members(engine, kFirstMemberId), ownership(KsScriptOwnership::shared(engine)),
        prototype(engine->newObject()) {}

  QueryFlags queryProperty(const QScriptValue& object, const QScriptString& name, QueryFlags flags, uint* id) override {
    const QObject* target = object.data().toQObject();
    if (target == nullptr) {
      *id = kGone;
      return HandlesReadAccess | HandlesWriteAccess;
    }
    if (const KsScriptMember* member = members.find(target->metaObject(), name)) {
      *id = member->id;
      return member->kind == KsScriptMember::Property ? HandlesReadAccess | HandlesWriteAccess : HandlesReadAccess;
    }
    if (target->dynamicPropertyNames().contains(name.toString().toLatin1())) {
      *id = kDynamicProperty;
      return HandlesReadAccess | HandlesWriteAccess;
    }
    if ((flags & HandlesReadAccess) && childNamed(target, name.toString()) != nullptr) {
      *id = kChild;
      return HandlesReadAccess;
    }
    return {};
  }

  QScriptValue property(const QScriptValue& object, const QScriptString& name, uint id) override {
    QScriptValue qtWrapper = object.data();
    QObject* target = qtWrapper.toQObject();
    if (target == nullptr) return deletedObject(engine()->currentContext(), name.toString());
    if (id == kDynamicProperty) return KsScriptWrap::reachedValue(engine(), qtWrapper.property(name));
    if (id == kChild) return KsScriptWrap::reachedObject(engine(), childNamed(target, name.toString()));
    const KsScriptMember* member = members.at(id);
    if (member == nullptr) return deletedObject(engine()->currentContext(), name.toString());
    if (member->kind == KsScriptMember::Method) return memberFunction(object, qtWrapper, *member);
    // Read as QtScript reads it, without asking its wrapper to find the property by name again.
    const QVariant value = member->meta->property(member->property).read(target);
    return KsScriptWrap::reachedValue(engine(), engine()->toScriptValue(value));
  }

  void setProperty(QScriptValue& object, const QScriptString& name, uint id, const QScriptValue& value) override {
    QScriptContext* context = engine()->currentContext();
    QScriptValue qtWrapper = object.data();
    const QObject* target = qtWrapper.toQObject();
    if (target == nullptr || id == kGone) {
      deletedObject(context, name.toString());
      return;
    }
    const KsScriptMember* member = members.at(id);  // null for a dynamic property
    // What the host's own class declares on an object it offers is the host's to allow.
    const bool hostsOwn = member != nullptr && member->declaredByHost && ownership->isOffered(target);
    if (!hostsOwn && !ownership->mayUse(target, Use::Change)) {
      const QString what = QStringLiteral("%1 of %2 cannot be changed").arg(name.toString(), KsScriptWrap::nameOf(target));
      KsScriptWrap::refuseWrite(context, KsScriptWrap::notTheAddons(what));
      return;
    }
    if (member != nullptr && member->takesObject) {
      const QObject* holder = KsScriptWrap::objectOf(value);
      // QtScript hands the property null for an object of another class.
      const bool fits = holder == nullptr || member->valueClass == nullptr || holder->metaObject()->inherits(member->valueClass);
      if (!fits && !member->placesItem) {
        KsScriptWrap::refuseWrite(context, QStringLiteral("%1 of %2 cannot take %3")
                                               .arg(name.toString(), KsScriptWrap::nameOf(target), KsScriptWrap::nameOf(holder)));
        return;
      }
      // An item without a parent item lies loose in its scene, above what the add-on fills.
      if ((holder != nullptr || member->placesItem) && (!fits || !ownership->mayUse(holder, Use::BuildInto))) {
        const QString what = holder != nullptr ? KsScriptWrap::nameOf(holder) : QStringLiteral("the scene");
        KsScriptWrap::refuseWrite(context, KsScriptWrap::notTheAddons(what + QStringLiteral(" cannot hold the add-on's widgets")));
        return;
      }
      // Qt cannot move an item from one scene into another (it crashes): each window has its own.
      const auto* item = qobject_cast<const QGraphicsObject*>(target);
      const auto* into = qobject_cast<const QGraphicsObject*>(holder);
      if (member->placesItem && item != nullptr && into != nullptr && item->scene() != nullptr && into->scene() != nullptr &&
          item->scene() != into->scene()) {
        KsScriptWrap::typeError(context, QStringLiteral("%1 cannot move into another window").arg(KsScriptWrap::nameOf(target)));
        return;
      }
    }
    qtWrapper.setProperty(name, value);
  }

  QScriptValue::PropertyFlags propertyFlags(const QScriptValue& /*object*/, const QScriptString& /*name*/, uint id) override {
    return id == kDynamicProperty || (members.at(id) != nullptr && members.at(id)->kind == KsScriptMember::Property)
               ? QScriptValue::Undeletable
               : kFixed;
  }

  QString name() const override { return QStringLiteral("QObject"); }

  // The call of a method member on the target, whose wrapper is qtWrapper.
  QScriptValue call(QScriptContext* context, const KsScriptMember& member, QObject* target, QScriptValue qtWrapper);

  // The function of a member read from the stand-in: the same one each time.
  QScriptValue memberFunction(const QScriptValue& standIn, const QScriptValue& qtWrapper, const KsScriptMember& member);

  KsScriptClassMembers members;
  const QSharedPointer<KsScriptOwnership> ownership;
  QScriptValue prototype;

 private:
  QObject* childNamed(const QObject* parent, const QString& name) const;
  int overloadFor(const KsScriptMember& member, QScriptContext* context) const;
  bool allows(const MethodRule& rule, const QObject* target) const;
  QString refusalOf(QScriptContext* context, const QObject* target, const KsScriptMethod& method) const;
  bool isScriptable(const QObject* target);
  QScriptValue callDirectly(QScriptContext* context, QObject* target, const KsScriptMethod& method, bool* called);

  // Whether the objects of a C++ type are QScriptable, whose methods read the script's context
  // and so are called through QtScript.
  QHash<const std::type_info*, bool> m_scriptable;
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<StandInClass>)

namespace {

StandInClass* standInsOf(QScriptEngine* engine) { return engineState<StandInClass>(engine, kGuardsProperty); }

StandInClass* standInClassOf(const QScriptValue& value) { return dynamic_cast<StandInClass*>(value.scriptClass()); }

QObject* StandInClass::childNamed(const QObject* parent, const QString& name) const {
  if (!ownership->mayUse(parent, Use::ReachChildren)) return nullptr;
  for (QObject* child : parent->children()) {
    if (child->objectName() == name) return child;
  }
  return nullptr;
}

// The overload the arguments fit, the objects among them taking an object's place and nothing
// else doing so; -1 when none or more than one fits (QtScript then chooses by itself).
int StandInClass::overloadFor(const KsScriptMember& member, QScriptContext* context) const {
  if (member.methods.size() == 1) return 0;
  int chosen = -1;
  for (int m = 0; m < member.methods.size(); ++m) {
    const QVector<bool>& objects = member.methods[m].objectParameters;
    if (objects.size() != context->argumentCount()) continue;
    bool fits = true;
    for (int i = 0; i < objects.size() && fits; ++i) {
      const QScriptValue argument = context->argument(i);
      const bool object = KsScriptWrap::objectOf(argument) != nullptr;
      fits = objects[i] ? object || argument.isNull() : !object;
    }
    if (!fits) continue;
    if (chosen >= 0) return -1;
    chosen = m;
  }
  return chosen;
}

bool StandInClass::allows(const MethodRule& rule, const QObject* target) const {
  switch (rule.call) {
    case Call::Read: return true;
    case Call::Api: return ownership->isOffered(target) || ownership->mayUse(target, Use::Change);
    case Call::Change:
    case Call::Emit: return ownership->mayUse(target, Use::Change);
    case Call::ScriptSignal: return ownership->mayUse(target, Use::Change) || ownership->isScriptInterface(target);
    case Call::Delete: return ownership->mayUse(target, Use::Delete);
    case Call::Never: return false;
  }
  return false;
}

Use useOf(Pass pass) {
  switch (pass) {
    case Pass::Change: return Use::Change;
    case Pass::BuildInto: return Use::BuildInto;
    case Pass::Value:
    case Pass::Read: break;
  }
  return Use::Read;
}

// Why the call of the method on the target, with the context's arguments, is refused; empty when
// it is not.
QString StandInClass::refusalOf(QScriptContext* context, const QObject* target, const KsScriptMethod& method) const {
  const MethodRule* rule = method.rule;
  if (rule != nullptr && allows(*rule, target) && !method.passesObjects) return {};
  const QString of = QString::fromLatin1(target->metaObject()->method(method.index).name()) + QStringLiteral(" of ") +
                     KsScriptWrap::nameOf(target);
  if (rule == nullptr) return of + QStringLiteral(" has no rule for scripts");
  if (rule->call == Call::Never) return of + QStringLiteral(" is never emitted by a script");
  if (!allows(*rule, target)) {
    return KsScriptWrap::notTheAddons(of + (method.isSignal ? QStringLiteral(" cannot be emitted") : QStringLiteral(" cannot be called")));
  }
  const int passed = qMin(context->argumentCount(), KsScriptMemberRules::kMaxObjectArguments);
  for (int i = 0; i < passed; ++i) {
    const Pass pass = rule->passes[static_cast<std::size_t>(i)];
    const QObject* argument = KsScriptWrap::objectOf(context->argument(i));
    if (pass == Pass::Value || argument == nullptr || ownership->mayUse(argument, useOf(pass))) continue;
    if (pass == Pass::BuildInto) {
      return KsScriptWrap::notTheAddons(KsScriptWrap::nameOf(argument) + QStringLiteral(" cannot hold the add-on's widgets"));
    }
    return KsScriptWrap::notTheAddons(of + QStringLiteral(" cannot change ") + KsScriptWrap::nameOf(argument));
  }
  return {};
}

bool StandInClass::isScriptable(const QObject* target) {
  const std::type_info* type = &typeid(*target);
  const auto known = m_scriptable.constFind(type);
  if (known != m_scriptable.constEnd()) return known.value();
  const bool scriptable = dynamic_cast<const QScriptable*>(target) != nullptr;
  m_scriptable.insert(type, scriptable);
  return scriptable;
}

// Calls the method as QtScript would, converting its arguments and its result the same way; sets
// *called to false, and calls nothing, when QtScript has more to say (too few arguments).
QScriptValue StandInClass::callDirectly(QScriptContext* context, QObject* target, const KsScriptMethod& method, bool* called) {
  const QMetaMethod meta = target->metaObject()->method(method.index);
  const int count = meta.parameterCount();
  *called = false;
  if (context->argumentCount() < count) return {};
  QVarLengthArray<QVariant, 4> arguments;
  QVarLengthArray<void*, 5> places;
  const int resultType = meta.returnType();
  QVariant result;  // a QVariant result is this variant itself
  if (resultType != QMetaType::Void && resultType != QMetaType::QVariant) result = QVariant(resultType, nullptr);
  places.append(resultType == QMetaType::Void ? nullptr : resultType == QMetaType::QVariant ? &result : result.data());
  arguments.resize(count);
  for (int i = 0; i < count; ++i) {
    const int type = meta.parameterType(i);
    arguments[i] = QVariant(type, nullptr);
    if (!qscriptvalue_cast_helper(context->argument(i), type, arguments[i].data())) return {};
    places.append(arguments[i].data());
  }
  *called = true;
  QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.index, places.data());
  if (resultType == QMetaType::Void) return engine()->undefinedValue();
  if (resultType == QMetaType::QVariant) return engine()->toScriptValue(result);
  return qScriptValueFromValue_helper(engine(), resultType, result.constData());
}

QScriptValue StandInClass::call(QScriptContext* context, const KsScriptMember& member, QObject* target, QScriptValue qtWrapper) {
  const int chosen = overloadFor(member, context);
  for (int m = 0; m < member.methods.size(); ++m) {
    if (chosen >= 0 && m != chosen) continue;
    const KsScriptMethod& method = member.methods[m];
    const QString why = refusalOf(context, target, method);
    if (why.isEmpty()) continue;
    if (method.rule != nullptr && method.rule->refusalAnswersFalse) {
      KsScriptWrap::logRefusal(context, why);
      return QScriptValue(false);
    }
    return KsScriptWrap::refuse(context, why);
  }
  QScriptValue result;
  bool called = false;
  if (chosen >= 0 && member.methods[chosen].callsDirectly && !isScriptable(target)) {
    result = callDirectly(context, target, member.methods[chosen], &called);
  }
  if (!called) {
    QScriptValue function = qtWrapper.property(chosen >= 0 ? member.methods[chosen].signature : member.name);
    result = function.call(qtWrapper, context->argumentsObject());
  }
  // (The engine may be going: its destructor deletes objects whose destroyed handlers still run.)
  if (context->state() == QScriptContext::ExceptionState) return result;
  return KsScriptWrap::reachedValue(context->engine(), result);
}

QScriptValue StandInClass::memberFunction(const QScriptValue& standIn, const QScriptValue& qtWrapper, const KsScriptMember& member) {
  QScriptValue functions = qtWrapper.data();
  const QScriptValue cached = functions.property(member.name, QScriptValue::ResolveLocal);
  if (cached.isValid()) return cached;
  void* about = const_cast<KsScriptMember*>(&member);
  QScriptValue function = engine()->newFunction(callMember, about);
  function.setData(standIn);
  if (member.isSignal) {
    QScriptValue connect = engine()->newFunction(connectSignal, about);
    connect.setData(standIn);
    QScriptValue disconnect = engine()->newFunction(disconnectSignal, about);
    disconnect.setData(standIn);
    function.setProperty(QStringLiteral("connect"), connect, kFixed);
    function.setProperty(QStringLiteral("disconnect"), disconnect, kFixed);
  }
  functions.setProperty(member.name, function);
  return function;
}

QScriptValue callMember(QScriptContext* context, QScriptEngine* engine, void* about) {
  const auto* member = static_cast<const KsScriptMember*>(about);
  KsScriptWrap::logPendingRefusals(engine);
  // Its this-object when that is a stand-in, as QtScript's own functions do, else the object it
  // was read from.
  QScriptValue self = context->thisObject();
  StandInClass* standIns = standInClassOf(self);
  if (standIns == nullptr) {
    self = context->callee().data();
    standIns = standInClassOf(self);
  }
  QScriptValue qtWrapper = standIns != nullptr ? self.data() : QScriptValue();
  QObject* target = qtWrapper.toQObject();
  if (target == nullptr) return deletedObject(context, member->name.toString());
  if (target->metaObject() != member->meta) {
    member = standIns->members.find(target->metaObject(), member->name);
    if (member == nullptr || member->kind != KsScriptMember::Method) {
      return KsScriptWrap::typeError(context, KsScriptWrap::nameOf(target) + QStringLiteral(" has no method ") +
                                                  static_cast<const KsScriptMember*>(about)->name.toString());
    }
  }
  return standIns->call(context, *member, target, qtWrapper);
}

// connect and disconnect of a signal: free, on the signal of the object it was read from. A handler
// of a signal whose arguments may hold objects QtScript would hand over as its own wrappers is
// connected through a function that hands it stand-ins (KsScriptWrap::guardedHandler), which
// disconnect finds again.
QScriptValue linkSignal(QScriptContext* context, QScriptEngine* engine, const KsScriptMember& member, bool connect) {
  const QScriptValue standIn = context->callee().data();
  QScriptValue qtWrapper = KsScriptMemberGuards::qtWrapperOf(standIn);
  QObject* target = qtWrapper.toQObject();
  if (target == nullptr) return deletedObject(context, member.name.toString());
  QScriptValue signal = qtWrapper.property(member.name);
  QScriptValue link = signal.property(connect ? QStringLiteral("connect") : QStringLiteral("disconnect"));
  const int count = context->argumentCount();
  if (member.plainSignalArguments || count < 1 || count > 2) return link.call(signal, context->argumentsObject());
  const QScriptValue receiver = count == 2 ? context->argument(0) : engine->undefinedValue();
  QScriptValue handler = context->argument(count - 1);
  if (handler.isString() && receiver.isObject()) handler = receiver.property(handler.toString());
  if (!handler.isFunction()) return link.call(signal, context->argumentsObject());
  // The handlers' go-betweens, kept beside the stand-in's member functions.
  QScriptValue functions = qtWrapper.data();
  const QScriptString key = engine->toStringHandle(member.name.toString() + QStringLiteral("\nhandlers"));
  QScriptValue handlers = functions.property(key, QScriptValue::ResolveLocal);
  if (!handlers.isArray()) {
    handlers = engine->newArray();
    functions.setProperty(key, handlers);
  }
  const quint32 known = handlers.property(QStringLiteral("length")).toUInt32();
  QScriptValue through;
  quint32 at = 0;
  for (; at < known; ++at) {
    const QScriptValue entry = handlers.property(at);
    if (entry.property(0).strictlyEquals(handler) && entry.property(1).strictlyEquals(receiver)) break;
  }
  if (connect) {
    through = KsScriptWrap::guardedHandler(engine, handler);
  } else if (at < known) {
    through = handlers.property(at).property(2);
  } else {
    return link.call(signal, context->argumentsObject());  // QtScript says it was not connected
  }
  QScriptValueList arguments;
  if (count == 2) arguments << receiver;
  arguments << through;
  const QScriptValue result = link.call(signal, arguments);
  if (engine->hasUncaughtException()) return result;
  if (connect) {
    QScriptValue entry = engine->newArray(3);
    entry.setProperty(0, handler);
    entry.setProperty(1, receiver);
    entry.setProperty(2, through);
    handlers.setProperty(known, entry);
  } else {
    // The last entry takes the place of the one disconnected.
    handlers.setProperty(at, handlers.property(known - 1));
    handlers.setProperty(QStringLiteral("length"), known - 1);
  }
  return result;
}

QScriptValue connectSignal(QScriptContext* context, QScriptEngine* engine, void* member) {
  return linkSignal(context, engine, *static_cast<const KsScriptMember*>(member), true);
}

QScriptValue disconnectSignal(QScriptContext* context, QScriptEngine* engine, void* member) {
  return linkSignal(context, engine, *static_cast<const KsScriptMember*>(member), false);
}

}  // namespace

namespace KsScriptMemberGuards {

QScriptValue standIn(QScriptEngine* engine, const QScriptValue& qtWrapper) {
  QScriptValue wrapper = qtWrapper;
  const QScriptValue functions = wrapper.data();
  if (functions.isObject()) return functions.data();
  StandInClass* standIns = standInsOf(engine);
  QScriptValue made = engine->newObject(standIns, wrapper);
  made.setPrototype(standIns->prototype);
  QScriptValue kept = engine->newObject();
  kept.setData(made);
  wrapper.setData(kept);
  return made;
}

QScriptValue qtWrapperOf(const QScriptValue& value) {
  return standInClassOf(value) != nullptr ? value.data() : QScriptValue();
}

QScriptValue standInPrototype(QScriptEngine* engine) { return standInsOf(engine)->prototype; }

}  // namespace KsScriptMemberGuards
