#pragma once
// The one place that says how a script sees each object it reaches and what it may do with it.
// A script never holds QtScript's own wrapper of an object, whose methods run on whatever object
// they are called with: it holds a stand-in (KsScriptMemberGuards) through which every member is
// used, and each use of a method, a signal or a property asks here, for the object it is made on
// and for every object passed to it, whether the add-on may (the use of each method is listed in
// KsScriptMemberRules). Whose an object is:
// - the add-on's own: what its script constructed (widgets, streams, timers, files, downloads,
//   updaters), the windows createWindowEx and createWindowWithoutParent made, and every widget
//   inside its windows, its panel or a widget it made: every use;
// - its windows (Window, Dialog): every use but deleteLater;
// - the widgets it fills but does not own (its windows' root widgets and the host's widget that
//   holds its panel, "Panel"): readable; widgets are built into them and their children reached;
// - what the framework and the host offer it (its own Sys, Logger, Utility, the tooltip, what
//   Sys.getObject hands it, what the host adds as a global): readable, and their script interface
//   callable;
// - objects handed to a handler, reached through other objects, and any other widget (the host's,
//   or another add-on's): readable only. A stream among them reaches the script as a copy of its
//   bytes, so that its reads move no one else's position.
// Every value on its way to a script holds stand-ins only: the objects inside lists, maps and
// variants too, whatever their class. A refusal throws a TypeError ending in "it is not the
// add-on's" (or answers the method's failure result) and is logged once, caught or not, with the
// add-on's id and the file and line of the script that made it: at once, or, for a refused
// property write, whose line QtScript knows only once the error has left the write, as soon as
// control is back with the framework. User-interface thread.

#include <QList>
#include <QScriptEngine>
#include <QScriptValue>

class DuiWidget;
class QMetaMethod;
class QObject;
class QScriptContext;
class QWidget;

// What belongs to one add-on among the objects its script reaches.
class KsScriptScope {
 public:
  // The add-on's windows that are alive.
  virtual QList<QWidget*> addonWindows() const = 0;
  // The host's widget that holds the add-on's panel; null before there is one.
  virtual DuiWidget* addonPanel() const = 0;
  // The add-on's own script interface object ("Sys").
  virtual const QObject* scriptInterface() const = 0;

 protected:
  ~KsScriptScope() = default;
};

namespace KsScriptWrap {

// What a script may do to an object.
enum class Use {
  Read,           // read it, call what only reads it
  Delete,         // deleteLater
  Change,         // any other change: a method, a signal, a property
  BuildInto,      // make widgets inside it or parent widgets onto it
  ReachChildren,  // reach its child objects by name
};

// An object the host offers the add-on on purpose: the members its own class declares serve the
// script whatever they do.
QScriptValue offeredObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership);

// An object a script made (a constructor's result), from now on the add-on's own; asked again with
// the same ownership, the same value.
QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership);

// Makes an object that native code made for the add-on its own (a window it asked for).
void adopt(QScriptEngine* engine, QObject* object);

// Offers the object to the add-on whose script runs in the engine (what Sys.getObject hands it).
void offer(QScriptEngine* engine, QObject* object);

// An object met on the way (a result, a property, a signal argument, a search); null for null.
QScriptValue reachedObject(QScriptEngine* engine, QObject* object);

// A value QtScript converted on its way to the script, with each of QtScript's own wrappers in it
// (alone, or inside an array, an object or a variant) replaced by the object's stand-in.
QScriptValue reachedValue(QScriptEngine* engine, const QScriptValue& value);

// Whether each argument of the signal reaches a script handler as a value with no QtScript
// wrapper in it (QtScript makes its own wrappers of the objects inside variants, lists and maps,
// and of objects of types the engine did not know when the handler was connected).
bool hasPlainArguments(const QMetaMethod& signal);

// A function that calls the handler with its this-object and its arguments made reachedValue:
// what a handler of a signal without plain arguments is connected through.
QScriptValue guardedHandler(QScriptEngine* engine, const QScriptValue& handler);

// A value prototype: QtScript's own wrapper that shows only the properties its class declares,
// which read and write the script value they are used on.
QScriptValue valuePrototype(QScriptEngine* engine, QObject* prototype);

// The object a script value stands for, whoever wrapped it; null for any other value.
QObject* objectOf(const QScriptValue& value);

// Whether the add-on whose script runs in the engine may do that to the object (null: no).
bool mayUse(const QScriptEngine* engine, const QObject* object, Use use);

// Whether the object is offered to the add-on: the framework or the host handed it to this add-on
// on purpose (a global, Sys.getObject, the tooltip).
bool isOffered(const QScriptEngine* engine, const QObject* object);

// Whether the object is the add-on's own script interface object.
bool isScriptInterface(const QScriptEngine* engine, const QObject* object);

// The name a refusal gives an object: its object name, else its class name.
QString nameOf(const QObject* object);

// "<what>: it is not the add-on's".
QString notTheAddons(const QString& what);

// Logs a refusal: "[Script refusal] addonId:<id> file:<file> line:<line> <why>", at the script line
// that asked.
void logRefusal(QScriptContext* context, const QString& why);

// Logs the refusal and throws, in the calling script, the TypeError "<why>", marked as logged;
// returns it.
QScriptValue refuse(QScriptContext* context, const QString& why);

// The same where QtScript knows the script's line only once the exception has left it (a property
// write): the refusal is logged with that line as soon as control is back with the framework
// (logPendingRefusals, or the event loop), caught or not.
void refuseWrite(QScriptContext* context, const QString& why);

// Logs the refusals of the engine that wait for their line.
void logPendingRefusals(QScriptEngine* engine);

// Logs what waits before the engine goes: the refusals waiting for their line, and the count of
// those left out. An add-on logs 100 refusal lines a second at most; one line then counts the rest.
void finishRefusals(QScriptEngine* engine);

// The same for a widget that may not take the add-on's widgets.
QScriptValue refuseBuildingInto(QScriptContext* context, const QObject* object);

// Throws, in the calling script, the TypeError "<what>" (no refusal: a script's mistake).
QScriptValue typeError(QScriptContext* context, const QString& what);

// Whether an exception was already logged where it arose; marks it so.
bool isLogged(const QScriptValue& exception);
void markLogged(QScriptValue exception);

// Makes the engine hand objects of the pointer type (a meta type id of a pointer to a QObject
// class) to scripts through reachedObject, and take them back only as that class.
void registerObjectType(QScriptEngine* engine, int pointerTypeId);

// The same for every pointer type the class's methods and properties take or give.
void registerObjectTypesOf(QScriptEngine* engine, const QMetaObject* meta);

// The classes of the object pointers the engine converts: every class whose objects a script can be
// handed, as far as the engine has met them.
QList<const QMetaObject*> objectClasses(const QScriptEngine* engine);

// Makes the engine wrap every object it meets through reachedObject: the conversions of QObject*,
// QWidget*, QGraphicsObject*, QGraphicsWidget* and QGraphicsEffect*, and the stand-ins' findChild,
// findChildren and toString.
void install(QScriptEngine* engine);

// The add-on whose script runs in the engine; it must outlive the engine. Without one, only what
// the script constructs (and the widgets inside it) is its own.
void setScope(QScriptEngine* engine, const KsScriptScope* scope);

}  // namespace KsScriptWrap
