#include "script/KsScriptMemberGuards.h"

#include "script/KsScriptEngineState.h"
#include "script/KsScriptMemberRules.h"
#include "script/KsScriptWrap.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScriptClass>
#include <QScriptContext>
#include <QScriptString>
#include <QSet>
#include <QVector>

namespace {

using KsScriptMemberRules::Call;
using KsScriptMemberRules::MethodRule;
using KsScriptMemberRules::Pass;
using KsScriptWrap::Use;

constexpr char kGuardsProperty[] = "KsScriptMemberGuards";
// Kept on QtScript's wrapper, which no script sees.
const QString kStandInKey = QStringLiteral("ks:standIn");
const QString kMemberKey = QStringLiteral("ks:member:");
// Of a member function's data.
const QString kObjectKey = QStringLiteral("object");
const QString kNameKey = QStringLiteral("name");

const QScriptValue::PropertyFlags kFixed =
    QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;

// The members a script reaches on objects of one class: methods by name (the ones QtScript calls:
// all but private ones), and properties.
struct ClassMembers {
  QHash<QString, QVector<int>> methodsByName;
  QSet<QString> properties;
};

ClassMembers membersOfClass(const QMetaObject* meta) {
  ClassMembers members;
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.access() == QMetaMethod::Private || method.methodType() == QMetaMethod::Constructor) continue;
    members.methodsByName[QString::fromLatin1(method.name())].append(i);
  }
  for (int i = 0; i < meta->propertyCount(); ++i) {
    if (meta->property(i).isScriptable()) members.properties.insert(QString::fromLatin1(meta->property(i).name()));
  }
  return members;
}

// The method a signature names ("deleteLater()", spaces and all); -1 when the script may not reach it.
int methodOfSignature(const QMetaObject* meta, const QString& signature) {
  const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.toLatin1().constData()).constData());
  if (index < 0) return -1;
  const QMetaMethod method = meta->method(index);
  return method.access() == QMetaMethod::Private || method.methodType() == QMetaMethod::Constructor ? -1 : index;
}

QObject* childNamed(const QScriptEngine* engine, const QObject* parent, const QString& name) {
  if (!KsScriptWrap::mayUse(engine, parent, Use::ReachChildren)) return nullptr;
  for (QObject* child : parent->children()) {
    if (child->objectName() == name) return child;
  }
  return nullptr;
}

QScriptValue deletedObject(QScriptContext* context, const QString& member) {
  return context->throwError(QStringLiteral("cannot access member `%1' of deleted QObject").arg(member));
}

struct Guards;
Guards* guardsOf(QScriptEngine* engine);
const ClassMembers& membersOf(QScriptEngine* engine, const QMetaObject* meta);
QScriptValue memberFunction(QScriptEngine* engine, const QScriptValue& standIn, const QString& name);
void writeProperty(QScriptEngine* engine, const QScriptValue& standIn, const QString& name, const QScriptValue& value);

// The class of every stand-in; its data is QtScript's wrapper.
class StandInClass : public QScriptClass {
 public:
  enum Member : uint { Property = 1, Method, Child, Gone };

  using QScriptClass::QScriptClass;

  QueryFlags queryProperty(const QScriptValue& object, const QScriptString& name, QueryFlags flags, uint* id) override {
    const QObject* target = object.data().toQObject();
    if (target == nullptr) {
      *id = Gone;
      return HandlesReadAccess | HandlesWriteAccess;
    }
    const QString key = name.toString();
    const ClassMembers& members = membersOf(engine(), target->metaObject());
    if (members.properties.contains(key)) {
      *id = Property;
      return HandlesReadAccess | HandlesWriteAccess;
    }
    if (members.methodsByName.contains(key) ||
        (key.contains(QLatin1Char('(')) && methodOfSignature(target->metaObject(), key) >= 0)) {
      *id = Method;
      return HandlesReadAccess;
    }
    if (target->dynamicPropertyNames().contains(key.toLatin1())) {
      *id = Property;
      return HandlesReadAccess | HandlesWriteAccess;
    }
    if ((flags & HandlesReadAccess) && childNamed(engine(), target, key) != nullptr) {
      *id = Child;
      return HandlesReadAccess;
    }
    return {};
  }

  QScriptValue property(const QScriptValue& object, const QScriptString& name, uint id) override {
    QObject* target = object.data().toQObject();
    const QString key = name.toString();
    switch (id) {
      case Property: {
        const int index = target->metaObject()->indexOfProperty(key.toLatin1().constData());
        if (index >= 0) KsScriptWrap::registerObjectType(engine(), target->metaObject()->property(index).userType());
        return object.data().property(key);
      }
      case Method: return memberFunction(engine(), object, key);
      case Child: return KsScriptWrap::reachedObject(engine(), childNamed(engine(), target, key));
      default: return deletedObject(engine()->currentContext(), key);
    }
  }

  void setProperty(QScriptValue& object, const QScriptString& name, uint id, const QScriptValue& value) override {
    if (id == Gone) {
      deletedObject(engine()->currentContext(), name.toString());
      return;
    }
    writeProperty(engine(), object, name.toString(), value);
  }

  QScriptValue::PropertyFlags propertyFlags(const QScriptValue& /*object*/, const QScriptString& /*name*/, uint id) override {
    return id == Property ? QScriptValue::Undeletable : kFixed;
  }

  QString name() const override { return QStringLiteral("QObject"); }
};

// One engine's stand-in class, the prototype of its stand-ins, and what it knows of each class.
struct Guards {
  explicit Guards(QScriptEngine* engine) : standIns(engine), prototype(engine->newObject()) {}

  StandInClass standIns;
  QScriptValue prototype;
  QHash<const QMetaObject*, ClassMembers> classes;
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<Guards>)

namespace {

Guards* guardsOf(QScriptEngine* engine) { return engineState<Guards>(engine, kGuardsProperty); }

const ClassMembers& membersOf(QScriptEngine* engine, const QMetaObject* meta) {
  QHash<const QMetaObject*, ClassMembers>& classes = guardsOf(engine)->classes;
  auto found = classes.find(meta);
  if (found == classes.end()) found = classes.insert(meta, membersOfClass(meta));
  return found.value();
}

// The methods a name or a signature stands for on the object.
QVector<int> methodsNamed(QScriptEngine* engine, const QObject* target, const QString& name) {
  if (!name.contains(QLatin1Char('('))) return membersOf(engine, target->metaObject()).methodsByName.value(name);
  const int index = methodOfSignature(target->metaObject(), name);
  return index >= 0 ? QVector<int> {index} : QVector<int>();
}

bool isSignal(const QMetaObject* meta, const QVector<int>& methods) {
  for (int index : methods) {
    if (meta->method(index).methodType() != QMetaMethod::Signal) return false;
  }
  return !methods.isEmpty();
}

bool passesObject(int typeId) { return QMetaType::typeFlags(typeId).testFlag(QMetaType::PointerToQObject); }

// The overload the arguments fit, the objects among them taking an object's place and nothing
// else doing so; -1 when none or more than one fits (QtScript then chooses by itself).
int overloadFor(const QMetaObject* meta, const QVector<int>& methods, QScriptContext* context) {
  if (methods.size() == 1) return methods.first();
  int chosen = -1;
  for (int index : methods) {
    const QMetaMethod method = meta->method(index);
    if (method.parameterCount() != context->argumentCount()) continue;
    bool fits = true;
    for (int i = 0; i < method.parameterCount() && fits; ++i) {
      const QScriptValue argument = context->argument(i);
      const bool object = KsScriptWrap::objectOf(argument) != nullptr;
      fits = passesObject(method.parameterType(i)) ? object || argument.isNull() : !object;
    }
    if (!fits) continue;
    if (chosen >= 0) return -1;
    chosen = index;
  }
  return chosen;
}

bool allows(QScriptEngine* engine, const MethodRule& rule, const QObject* target) {
  switch (rule.call) {
    case Call::Read:
    case Call::Api: return true;
    case Call::Change:
    case Call::Emit: return KsScriptWrap::mayUse(engine, target, Use::Change);
    case Call::ScriptSignal:
      return KsScriptWrap::mayUse(engine, target, Use::Change) || KsScriptWrap::isScriptInterface(engine, target);
    case Call::Delete: return KsScriptWrap::mayUse(engine, target, Use::Delete);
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

// What a refusal gives the script: the failure result, or the thrown error.
QScriptValue refusal(QScriptContext* context, const MethodRule* rule, const QString& what) {
  if (rule != nullptr && rule->refusalAnswersFalse) {
    KsScriptWrap::logRefusal(context, what);
    return QScriptValue(false);
  }
  return KsScriptWrap::refuse(context, what);
}

// Why the call of the method on the target, with the context's arguments, is refused; empty when
// it is not.
QString refusalOf(QScriptEngine* engine, QScriptContext* context, const QObject* target, int index, const MethodRule* rule) {
  const QMetaMethod method = target->metaObject()->method(index);
  const QString member = QString::fromLatin1(method.name());
  const QString of = member + QStringLiteral(" of ") + KsScriptWrap::nameOf(target);
  if (rule == nullptr) return of + QStringLiteral(" has no rule for scripts");
  if (rule->call == Call::Never) return of + QStringLiteral(" is never emitted by a script");
  if (!allows(engine, *rule, target)) {
    return KsScriptWrap::notTheAddons(
        of + (method.methodType() == QMetaMethod::Signal ? QStringLiteral(" cannot be emitted") : QStringLiteral(" cannot be called")));
  }
  const int passed = qMin(context->argumentCount(), KsScriptMemberRules::kMaxObjectArguments);
  for (int i = 0; i < passed; ++i) {
    const Pass pass = rule->passes[static_cast<std::size_t>(i)];
    const QObject* argument = KsScriptWrap::objectOf(context->argument(i));
    if (pass == Pass::Value || argument == nullptr || KsScriptWrap::mayUse(engine, argument, useOf(pass))) continue;
    if (pass == Pass::BuildInto) {
      return KsScriptWrap::notTheAddons(KsScriptWrap::nameOf(argument) + QStringLiteral(" cannot hold the add-on's widgets"));
    }
    return KsScriptWrap::notTheAddons(of + QStringLiteral(" cannot change ") + KsScriptWrap::nameOf(argument));
  }
  return {};
}

void registerTypesOf(QScriptEngine* engine, const QMetaMethod& method) {
  KsScriptWrap::registerObjectType(engine, method.returnType());
  for (int i = 0; i < method.parameterCount(); ++i) KsScriptWrap::registerObjectType(engine, method.parameterType(i));
}

// The object a member function acts on: its this-object when that is an object, as QtScript's own
// functions do, else the object it was read from.
QObject* targetOf(QScriptContext* context) {
  if (QObject* self = KsScriptWrap::objectOf(context->thisObject())) return self;
  return KsScriptWrap::objectOf(context->callee().data().property(kObjectKey));
}

QScriptValue callMember(QScriptContext* context, QScriptEngine* engine) {
  KsScriptWrap::logPendingRefusals(engine);
  const QString name = context->callee().data().property(kNameKey).toString();
  QObject* target = targetOf(context);
  if (target == nullptr) return deletedObject(context, name);
  const QMetaObject* meta = target->metaObject();
  const QVector<int> methods = methodsNamed(engine, target, name);
  if (methods.isEmpty()) return KsScriptWrap::typeError(context, KsScriptWrap::nameOf(target) + QStringLiteral(" has no method ") + name);
  const int chosen = overloadFor(meta, methods, context);
  for (int index : chosen >= 0 ? QVector<int> {chosen} : methods) {
    // Whether the host offers the object matters to its own class's methods only.
    const bool offered = !KsScriptMemberRules::isKnown(KsScriptMemberRules::declaringClass(meta, index)) &&
                         KsScriptWrap::isOffered(engine, target);
    const MethodRule* rule = KsScriptMemberRules::ruleOf(meta, index, offered);
    const QString why = refusalOf(engine, context, target, index, rule);
    if (!why.isEmpty()) return refusal(context, rule, why);
    registerTypesOf(engine, meta->method(index));
  }
  QScriptValue qtWrapper = KsScriptMemberGuards::qtWrapperOf(KsScriptWrap::reachedObject(engine, target));
  const QString member = chosen >= 0 ? QString::fromLatin1(meta->method(chosen).methodSignature()) : name;
  return qtWrapper.property(member).call(qtWrapper, context->argumentsObject());
}

// connect and disconnect of a signal: free, on the signal of the object it was read from.
QScriptValue linkSignal(QScriptContext* context, QScriptEngine* engine, const QString& how) {
  const QScriptValue about = context->callee().data();
  const QString name = about.property(kNameKey).toString();
  const QScriptValue standIn = about.property(kObjectKey);
  const QObject* target = KsScriptWrap::objectOf(standIn);
  if (target == nullptr) return deletedObject(context, name);
  for (int index : methodsNamed(engine, target, name)) registerTypesOf(engine, target->metaObject()->method(index));
  QScriptValue signal = KsScriptMemberGuards::qtWrapperOf(standIn).property(name);
  return signal.property(how).call(signal, context->argumentsObject());
}

QScriptValue connectSignal(QScriptContext* context, QScriptEngine* engine) {
  return linkSignal(context, engine, QStringLiteral("connect"));
}

QScriptValue disconnectSignal(QScriptContext* context, QScriptEngine* engine) {
  return linkSignal(context, engine, QStringLiteral("disconnect"));
}

// The function of a member read from a stand-in: the same one each time.
QScriptValue memberFunction(QScriptEngine* engine, const QScriptValue& standIn, const QString& name) {
  QScriptValue qtWrapper = standIn.data();
  const QString key = kMemberKey + name;
  const QScriptValue cached = qtWrapper.property(key);
  if (cached.isFunction()) return cached;
  QScriptValue about = engine->newObject();
  about.setProperty(kObjectKey, standIn);
  about.setProperty(kNameKey, name);
  QScriptValue function = engine->newFunction(callMember);
  function.setData(about);
  const QObject* target = qtWrapper.toQObject();
  if (isSignal(target->metaObject(), methodsNamed(engine, target, name))) {
    QScriptValue connect = engine->newFunction(connectSignal);
    connect.setData(about);
    QScriptValue disconnect = engine->newFunction(disconnectSignal);
    disconnect.setData(about);
    function.setProperty(QStringLiteral("connect"), connect, kFixed);
    function.setProperty(QStringLiteral("disconnect"), disconnect, kFixed);
  }
  qtWrapper.setProperty(key, function);
  return function;
}

// The class that declares the property.
const QMetaObject* declaringClassOfProperty(const QMetaObject* meta, int index) {
  while (meta != nullptr && index < meta->propertyOffset()) meta = meta->superClass();
  return meta;
}

void writeProperty(QScriptEngine* engine, const QScriptValue& standIn, const QString& name, const QScriptValue& value) {
  QScriptContext* context = engine->currentContext();
  QObject* target = standIn.data().toQObject();
  const QMetaObject* meta = target->metaObject();
  const int index = meta->indexOfProperty(name.toLatin1().constData());
  // What the host's own class declares on an object it offers is the host's to allow.
  const bool hostsOwn = index >= 0 && !KsScriptMemberRules::isKnown(declaringClassOfProperty(meta, index)) &&
                        KsScriptWrap::isOffered(engine, target);
  if (!hostsOwn && !KsScriptWrap::mayUse(engine, target, Use::Change)) {
    const QString what = QStringLiteral("%1 of %2 cannot be changed").arg(name, KsScriptWrap::nameOf(target));
    KsScriptWrap::refuseWrite(context, KsScriptWrap::notTheAddons(what));
    return;
  }
  if (index >= 0) {
    const int type = meta->property(index).userType();
    KsScriptWrap::registerObjectType(engine, type);
    const QObject* holder = KsScriptWrap::objectOf(value);
    if (holder != nullptr && passesObject(type) && !KsScriptWrap::mayUse(engine, holder, Use::BuildInto)) {
      KsScriptWrap::refuseWrite(context, KsScriptWrap::notTheAddons(KsScriptWrap::nameOf(holder) +
                                                                    QStringLiteral(" cannot hold the add-on's widgets")));
      return;
    }
  }
  QScriptValue qtWrapper = standIn.data();
  qtWrapper.setProperty(name, value);
}

}  // namespace

namespace KsScriptMemberGuards {

QScriptValue standIn(QScriptEngine* engine, const QScriptValue& qtWrapper) {
  QScriptValue wrapper = qtWrapper;
  const QScriptValue existing = wrapper.property(kStandInKey);
  if (existing.isObject()) return existing;
  Guards* guards = guardsOf(engine);
  QScriptValue made = engine->newObject(&guards->standIns, wrapper);
  made.setPrototype(guards->prototype);
  wrapper.setProperty(kStandInKey, made);
  return made;
}

QScriptValue qtWrapperOf(const QScriptValue& value) {
  QScriptEngine* engine = value.engine();
  if (engine == nullptr || !value.isObject()) return {};
  const Guards* guards = findEngineState<Guards>(engine, kGuardsProperty);
  return guards != nullptr && value.scriptClass() == &guards->standIns ? value.data() : QScriptValue();
}

QScriptValue standInPrototype(QScriptEngine* engine) { return guardsOf(engine)->prototype; }

}  // namespace KsScriptMemberGuards
