#pragma once
// The members KsScriptWrap leaves out of every wrapper, given back through its prototypes, where
// each use asks KsScriptWrap::mayUse about the this-object it is made on, however the member was
// reached (on the object, borrowed through call or apply, from a prototype, by signature):
// - one prototype per class and engine holds each slot by name and by signature, and each
//   property the class inherits as a getter and a setter. A slot looked up on an object the script
//   may not use that way reads undefined; the function itself refuses any other this-object when
//   called (deleteLater needs the add-on's own object, other slots its object or window). A getter
//   reads any object; a setter writes only what a slot may change, and an object-valued property
//   (parent) only to null or to what the add-on may build into;
// - before it, one object per wrapper answers the names of the object's child objects, when the
//   script may reach them, with their wrappers.
// User-interface thread.

#include <QScriptEngine>
#include <QScriptValue>

namespace KsScriptMemberGuards {

// Gives a wrapper of the object that KsScriptWrap made its prototypes; a wrapper that has them
// keeps them. The object may be in its destructor (a handler of its destroyed signal).
void attach(QScriptEngine* engine, QScriptValue& wrapper, const QObject* object);

}  // namespace KsScriptMemberGuards
