#include "script/KsScriptMemberGuards.h"

#include "script/KsScriptEngineState.h"
#include "script/KsScriptWrap.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScriptClass>
#include <QScriptContext>
#include <QScriptString>

namespace {

using KsScriptWrap::Use;

constexpr char kGuardsProperty[] = "KsScriptMemberGuards";
const QScriptValue::PropertyFlags kMemberFlags = QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;

// A slot's name, or its signature ("deleteLater()").
Use useOf(const QString& slotKey) {
  return slotKey.section(QLatin1Char('('), 0, 0) == QLatin1String("deleteLater") ? Use::Delete : Use::Change;
}

// The object a member is used on, as a refusal names it.
QString targetName(const QScriptValue& self) {
  return self.isQObject() ? KsScriptWrap::nameOf(self.toQObject()) : QStringLiteral("this value");
}

// Runs the slot on its object as QtScript runs it, through a wrapper that has it.
QScriptValue callSlot(QScriptContext* context, QScriptEngine* engine, QObject* target, const QString& slotKey) {
  QScriptValue wrapper = engine->newQObject(target);
  QScriptValue slot = wrapper.property(slotKey);
  if (!slot.isFunction()) {
    return context->throwError(QScriptContext::TypeError,
                               QStringLiteral("%1 has no slot %2").arg(KsScriptWrap::nameOf(target), slotKey));
  }
  return slot.call(wrapper, context->argumentsObject());
}

QScriptValue guardedSlot(QScriptContext* context, QScriptEngine* engine) {
  const QString slotKey = context->callee().data().toString();
  const QScriptValue self = context->thisObject();
  QObject* target = self.toQObject();
  if (!KsScriptWrap::mayUse(engine, target, useOf(slotKey))) {
    return KsScriptWrap::refuse(context, QStringLiteral("%1 of %2 cannot be called").arg(slotKey, targetName(self)));
  }
  return callSlot(context, engine, target, slotKey);
}

// A slot read from an object it may not be used on is not there; read from a prototype, it is the
// guarded slot, which refuses when it is called.
QScriptValue slotGetter(QScriptContext* context, QScriptEngine* engine) {
  const QScriptValue slot = context->callee().data();
  const QScriptValue self = context->thisObject();
  if (!self.isQObject()) return slot;
  return KsScriptWrap::mayUse(engine, self.toQObject(), useOf(slot.data().toString())) ? slot : engine->undefinedValue();
}

QScriptValue propertyGetter(QScriptContext* context, QScriptEngine* engine) {
  const QObject* target = context->thisObject().toQObject();
  if (target == nullptr) return engine->undefinedValue();
  return engine->toScriptValue(target->property(context->callee().data().toString().toLatin1().constData()));
}

bool holdsObject(const QObject* target, const QString& name) {
  const QMetaObject* meta = target->metaObject();
  const int index = meta->indexOfProperty(name.toLatin1().constData());
  return index >= 0 && QMetaType::typeFlags(meta->property(index).userType()).testFlag(QMetaType::PointerToQObject);
}

QScriptValue propertySetter(QScriptContext* context, QScriptEngine* engine) {
  const QString name = context->callee().data().toString();
  const QScriptValue self = context->thisObject();
  QObject* target = self.toQObject();
  if (!KsScriptWrap::mayUse(engine, target, Use::Change)) {
    return KsScriptWrap::refuse(context, QStringLiteral("%1 of %2 cannot be changed").arg(name, targetName(self)));
  }
  const QScriptValue value = context->argument(0);
  const QObject* holder = value.toQObject();
  if (holder != nullptr && holdsObject(target, name) && !KsScriptWrap::mayUse(engine, holder, Use::BuildInto)) {
    return KsScriptWrap::refuseBuildingInto(context, holder);
  }
  engine->newQObject(target).setProperty(name, value);  // converted as QtScript converts
  return engine->undefinedValue();
}

// The child objects of a wrapper's object by name, where the script may reach them. Its data is
// the wrapper.
class ChildrenByName : public QScriptClass {
 public:
  using QScriptClass::QScriptClass;

  QueryFlags queryProperty(const QScriptValue& object, const QScriptString& name, QueryFlags flags, uint* /*id*/) override {
    // The members of the class prototype behind it come first, as they did on the wrapper.
    if (!(flags & HandlesReadAccess) || object.prototype().propertyFlags(name, QScriptValue::ResolveLocal) != 0) return {};
    return childNamed(object, name) != nullptr ? HandlesReadAccess : QueryFlags();
  }

  QScriptValue property(const QScriptValue& object, const QScriptString& name, uint /*id*/) override {
    return KsScriptWrap::reachedObject(engine(), childNamed(object, name));
  }

 private:
  QObject* childNamed(const QScriptValue& object, const QScriptString& name) const {
    const QObject* parent = object.data().toQObject();
    if (!KsScriptWrap::mayUse(engine(), parent, Use::ReachChildren)) return nullptr;
    const QString wanted = name.toString();
    for (QObject* child : parent->children()) {
      if (child->objectName() == wanted) return child;
    }
    return nullptr;
  }
};

// One engine's class prototypes and its children class.
struct Guards {
  explicit Guards(QScriptEngine* engine) : children(engine) {}

  ChildrenByName children;
  QHash<const QMetaObject*, QScriptValue> prototypes;
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<Guards>)

namespace {

void addSlot(QScriptEngine* engine, QScriptValue& prototype, const QString& slotKey) {
  QScriptValue slot = engine->newFunction(guardedSlot);
  slot.setData(slotKey);
  QScriptValue getter = engine->newFunction(slotGetter);
  getter.setData(slot);
  prototype.setProperty(slotKey, getter, kMemberFlags | QScriptValue::PropertyGetter);
}

void addProperty(QScriptEngine* engine, QScriptValue& prototype, const QString& name) {
  QScriptValue getter = engine->newFunction(propertyGetter);
  getter.setData(name);
  QScriptValue setter = engine->newFunction(propertySetter);
  setter.setData(name);
  prototype.setProperty(name, getter, kMemberFlags | QScriptValue::PropertyGetter);
  prototype.setProperty(name, setter, kMemberFlags | QScriptValue::PropertySetter);
}

// The members a wrapper of the class leaves out: its slots and the properties it inherits.
QScriptValue classPrototype(QScriptEngine* engine, Guards* guards, const QMetaObject* meta, const QScriptValue& base) {
  const auto found = guards->prototypes.constFind(meta);
  if (found != guards->prototypes.constEnd()) return found.value();
  QScriptValue prototype = engine->newObject();
  prototype.setPrototype(base);
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.methodType() != QMetaMethod::Slot || method.access() == QMetaMethod::Private) continue;
    addSlot(engine, prototype, QString::fromLatin1(method.name()));
    addSlot(engine, prototype, QString::fromLatin1(method.methodSignature()));
  }
  for (int i = 0; i < meta->propertyOffset(); ++i) {
    if (meta->property(i).isScriptable()) addProperty(engine, prototype, QString::fromLatin1(meta->property(i).name()));
  }
  guards->prototypes.insert(meta, prototype);
  return prototype;
}

}  // namespace

namespace KsScriptMemberGuards {

void attach(QScriptEngine* engine, QScriptValue& wrapper, const QObject* object) {
  Guards* guards = engineState<Guards>(engine, kGuardsProperty);
  const QScriptValue current = wrapper.prototype();
  if (current.scriptClass() == &guards->children) return;
  QScriptValue byName = engine->newObject(&guards->children, wrapper);
  byName.setPrototype(classPrototype(engine, guards, object->metaObject(), current));
  wrapper.setPrototype(byName);
}

}  // namespace KsScriptMemberGuards
