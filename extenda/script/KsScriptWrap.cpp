#include "script/KsScriptWrap.h"

#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QMetaProperty>
#include <QRegExp>
#include <QScriptContext>
#include <QWidget>

namespace {

using Options = QScriptEngine::QObjectWrapOptions;

constexpr char kScopeProperty[] = "KsScriptScope";

// Whose an object is, as far as a script is concerned.
enum class Owner {
  Script,     // the add-on's own: made by it inside its windows and its panel
  Framework,  // framework and host objects, and the add-on's windows
  Container,  // a widget the add-on fills: its windows' root widgets, the host's panel widget
  Host,       // any other widget
};

Options optionsFor(Owner owner) {
  const Options shared = QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeChildObjects;
  const Options container =
      QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeSlots | QScriptEngine::ExcludeSuperClassProperties;
  switch (owner) {
    case Owner::Script: return {};
    case Owner::Framework: return shared;
    case Owner::Container: return container;
    case Owner::Host: return container | QScriptEngine::ExcludeChildObjects;
  }
  return shared;
}

const KsScriptScope* scopeOf(const QScriptEngine* engine) {
  return static_cast<const KsScriptScope*>(engine->property(kScopeProperty).value<void*>());
}

QList<const QGraphicsObject*> containersOf(const KsScriptScope& scope) {
  QList<const QGraphicsObject*> containers;
  for (QWidget* window : scope.addonWindows()) {
    auto* frame = qobject_cast<DuiFrameWindow*>(window);
    if (frame && frame->rootWidget()) containers << frame->rootWidget();
  }
  if (scope.addonPanel()) containers << scope.addonPanel();
  return containers;
}

// One of the container's items, or an object it owns.
bool isInside(const QGraphicsObject* item, const QGraphicsObject* container) {
  if (container->isAncestorOf(item)) return true;
  for (const QObject* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
    if (parent == container) return true;
  }
  return false;
}

Owner ownerOf(const QScriptEngine* engine, QObject* object) {
  const KsScriptScope* scope = scopeOf(engine);
  if (auto* item = qobject_cast<QGraphicsObject*>(object)) {
    if (scope == nullptr) return Owner::Host;
    const QList<const QGraphicsObject*> containers = containersOf(*scope);
    if (containers.contains(item)) return Owner::Container;
    for (const QGraphicsObject* container : containers) {
      if (isInside(item, container)) return Owner::Script;
    }
    return Owner::Host;
  }
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    return scope != nullptr && scope->addonWindows().contains(widget) ? Owner::Framework : Owner::Host;
  }
  return Owner::Framework;
}

QString propertyNameOf(QScriptContext* context) { return context->callee().data().toString(); }

QScriptValue readInheritedProperty(QScriptContext* context, QScriptEngine* engine) {
  const QObject* object = context->thisObject().toQObject();
  if (object == nullptr) return engine->undefinedValue();
  return engine->toScriptValue(object->property(propertyNameOf(context).toLatin1().constData()));
}

QScriptValue refuseWrite(QScriptContext* context, QScriptEngine* /*engine*/) {
  const QObject* object = context->thisObject().toQObject();
  const QString what = object == nullptr                 ? QStringLiteral("a deleted object")
                       : object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                        : object->objectName();
  return context->throwError(QScriptContext::TypeError,
                             QStringLiteral("%1 of %2 cannot be changed: it is not the add-on's").arg(propertyNameOf(context), what));
}

// The wrapper answers the properties the object's class inherits through a getter, and refuses writes.
void makeInheritedPropertiesReadOnly(QScriptEngine* engine, QScriptValue& wrapper, const QObject* object) {
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyOffset(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (!property.isScriptable()) continue;
    const QString name = QString::fromLatin1(property.name());
    if (wrapper.propertyFlags(name) & QScriptValue::PropertyGetter) continue;  // an existing wrapper has them
    QScriptValue getter = engine->newFunction(readInheritedProperty);
    getter.setData(name);
    QScriptValue setter = engine->newFunction(refuseWrite);
    setter.setData(name);
    const QScriptValue::PropertyFlags kept = QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;
    wrapper.setProperty(name, getter, kept | QScriptValue::PropertyGetter);
    wrapper.setProperty(name, setter, kept | QScriptValue::PropertySetter);
  }
}

QScriptValue wrap(QScriptEngine* engine, QObject* object, Owner owner, QScriptEngine::ValueOwnership ownership) {
  if (object == nullptr) return engine->nullValue();
  QScriptValue wrapper =
      engine->newQObject(object, ownership, optionsFor(owner) | QScriptEngine::PreferExistingWrapperObject);
  if (owner == Owner::Container || owner == Owner::Host) makeInheritedPropertiesReadOnly(engine, wrapper, object);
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
  return wrap(engine, object, Owner::Framework, ownership);
}

QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership) {
  return wrap(engine, object, Owner::Script, ownership);
}

QScriptValue reachedObject(QScriptEngine* engine, QObject* object) {
  if (object == nullptr) return engine->nullValue();
  return wrap(engine, object, ownerOf(engine, object), QScriptEngine::QtOwnership);
}

void install(QScriptEngine* engine) {
  registerConversion<QObject>(engine);
  registerConversion<QWidget>(engine);
  registerConversion<QGraphicsObject>(engine);
  registerConversion<QGraphicsWidget>(engine);
  // Every wrapper without a prototype of its own class has the engine's QObject prototype.
  QObject probe;
  QScriptValue prototype = engine->newQObject(&probe).prototype();
  prototype.setProperty(QStringLiteral("findChild"), engine->newFunction(findChild), QScriptValue::SkipInEnumeration);
  prototype.setProperty(QStringLiteral("findChildren"), engine->newFunction(findChildren), QScriptValue::SkipInEnumeration);
}

void setScope(QScriptEngine* engine, const KsScriptScope* scope) {
  engine->setProperty(kScopeProperty, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(scope))));
}

}  // namespace KsScriptWrap
