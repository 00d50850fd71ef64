#pragma once
// The one place that says how a script sees each object it reaches and what it may do with it.
// QtScript runs a QObject's method on whatever this-object it is called with, as long as its class
// fits, so what a script may do cannot hang on the wrapper alone: every wrapper made here leaves
// out the members that delete, close, hide, move, rename or re-lay-out (deleteLater and every other
// slot, and every property a class inherits: objectName, parent, pos, visible, layout ...), and a
// prototype of the wrapper's class gives them back as guards that ask, on each use and for
// whatever this-object they are called with, whether the add-on owns that object
// (KsScriptMemberGuards). Whose an object is:
// - the add-on's own: what its script constructed (widgets, streams, timers, files, downloads,
//   updaters) and every widget inside its windows, its panel or a widget it made: all its members;
// - its windows (Window, Dialog, what createWindowEx gives back): all but deleteLater;
// - the widgets it fills but does not own (its windows' root widgets and the host's widget that
//   holds its panel, "Panel"): readable, none of those members; a write throws TypeError;
// - framework objects (Sys, Logger, Utility, the tooltip, the value prototypes, what
//   Sys.getObject hands out, native objects given to script) and any other widget (the host's, or
//   another add-on's): the same.
// Widgets are built into and parented onto only the add-on's own widgets, its windows' root
// widgets and its panel. A refusal is a TypeError thrown in the script, logged as any script error.
// Child objects are reached by name on the add-on's own widgets and the widgets it fills only;
// findChild and findChildren find widgets only. User-interface thread.

#include <QList>
#include <QScriptEngine>
#include <QScriptValue>

class DuiWidget;
class QObject;
class QScriptContext;
class QWidget;

// What belongs to one add-on among the widgets its script reaches.
class KsScriptScope {
 public:
  // The add-on's windows that are alive.
  virtual QList<QWidget*> addonWindows() const = 0;
  // The host's widget that holds the add-on's panel; null before there is one.
  virtual DuiWidget* addonPanel() const = 0;

 protected:
  ~KsScriptScope() = default;
};

namespace KsScriptWrap {

// What a script may do to an object.
enum class Use {
  Read,       // read its properties
  Delete,     // deleteLater
  Change,     // any other slot, or write a property its class inherits
  BuildInto,  // make widgets inside it or parent widgets onto it
  ReachChildren,  // reach its child objects by name
};

// An object the framework gives a script knowingly.
QScriptValue frameworkObject(QScriptEngine* engine, QObject* object,
                             QScriptEngine::ValueOwnership ownership = QScriptEngine::QtOwnership);

// An object a script made (a constructor's result), from now on the add-on's own; asked again with
// the same ownership, the same wrapper.
QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership);

// An object met on the way (a result, a property, a signal argument, a search); null for null.
QScriptValue reachedObject(QScriptEngine* engine, QObject* object);

// Whether the add-on whose script runs in the engine may do that to the object (null: no).
bool mayUse(const QScriptEngine* engine, const QObject* object, Use use);

// The name a refusal gives an object: its object name, else its class name.
QString nameOf(const QObject* object);

// Throws, in the calling script, the TypeError "<what>: it is not the add-on's"; returns it.
QScriptValue refuse(QScriptContext* context, const QString& what);

// The same for a widget that may not take the add-on's widgets.
QScriptValue refuseBuildingInto(QScriptContext* context, const QObject* object);

// Makes the engine wrap every object it meets through reachedObject: the conversions of QObject*,
// QWidget*, QGraphicsObject*, QGraphicsWidget* and QGraphicsEffect*, and findChild and findChildren.
void install(QScriptEngine* engine);

// The add-on whose script runs in the engine; it must outlive the engine. Without one, only what
// the script constructs (and the widgets inside it) is its own.
void setScope(QScriptEngine* engine, const KsScriptScope* scope);

}  // namespace KsScriptWrap
