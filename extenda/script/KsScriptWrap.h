#pragma once
// The one place that says how a script sees each object it reaches, and so what it may do with
// what it does not own. QtScript hands every wrapped QObject its slot deleteLater(), its child
// objects by name and write access to its properties; these are closed here as ownership asks:
// - framework and host objects (the globals Sys, Logger and Utility, what Sys.getObject hands out,
//   the tooltip, the value prototypes, native objects given to script): no deleteLater, no child
//   objects by name;
// - the add-on's windows (Window, Dialog, what createWindowEx gives back): the same, which hides
//   Qt's own children of the window (its viewport, scroll bars, scene);
// - widgets the add-on fills but does not own (its windows' root widgets and the host's widget that
//   holds its panel): no deleteLater and no slots, and the properties they inherit (objectName,
//   parent, geometry, ...) are read only: a write throws TypeError. Their children, the add-on's
//   widgets, are reached by name;
// - any other widget (the host's): as those, without children by name.
// What the add-on made (widgets built from its XML or by its script inside its windows and its
// panel, and the objects its script constructs) stays wholly its own. findChild and findChildren
// find widgets only, each wrapped as above. User-interface thread.

#include <QList>
#include <QScriptEngine>
#include <QScriptValue>

class DuiWidget;
class QObject;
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

// An object the framework gives a script knowingly, which the script does not own.
QScriptValue frameworkObject(QScriptEngine* engine, QObject* object,
                             QScriptEngine::ValueOwnership ownership = QScriptEngine::QtOwnership);

// An object a script made (a constructor's result); asked again, the same wrapper.
QScriptValue scriptObject(QScriptEngine* engine, QObject* object, QScriptEngine::ValueOwnership ownership);

// An object met on the way (a result, a property, a signal argument, a search), wrapped as its
// owner says; null for null.
QScriptValue reachedObject(QScriptEngine* engine, QObject* object);

// Makes the engine wrap every object it meets through reachedObject: the conversions of QObject*,
// QWidget*, QGraphicsObject* and QGraphicsWidget*, and findChild and findChildren.
void install(QScriptEngine* engine);

// The add-on whose script runs in the engine; it must outlive the engine. Without one, no widget
// is the script's but those it constructs.
void setScope(QScriptEngine* engine, const KsScriptScope* scope);

}  // namespace KsScriptWrap
