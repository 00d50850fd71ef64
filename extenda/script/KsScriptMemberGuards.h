#pragma once
// The stand-in a script holds for an object in place of QtScript's own wrapper: a script object
// whose members are the object's (every method by name and by signature, every property, dynamic
// properties, and child objects by name where the script may reach them), each use of which goes
// through KsScriptMemberRules and KsScriptWrap for the object it is used on:
// - a method is a function bound to the object; called with another stand-in as this-object (call,
//   apply), it acts on that one, as QtScript's own would. Its rule decides on which objects it
//   runs and which objects it may be passed; a refusal is logged and throws, or answers the
//   method's failure result;
// - a signal is such a function, whose call emits it, with connect and disconnect, which are free;
// - reading a property is free; writing one changes its object, and writing an object into one
//   (parent) builds onto that object.
// The method itself runs through QtScript's wrapper, which the script never sees, so arguments and
// results convert as QtScript converts them; one whose arguments are plain values (numbers, texts,
// truth values) runs straight, its arguments and result converted by QtScript's own conversions,
// unless its object is QScriptable and reads the script's context. A property is read straight the
// same way. What a member name stands for, with its rule, is found once per class
// (KsScriptClassMembers). Stand-ins of one object are one value while it is in use.
// User-interface thread.

#include <QScriptEngine>
#include <QScriptValue>

namespace KsScriptMemberGuards {

// The stand-in for QtScript's wrapper of an object; the same value for the same wrapper.
QScriptValue standIn(QScriptEngine* engine, const QScriptValue& qtWrapper);

// The QtScript wrapper behind a stand-in; an invalid value for any other value.
QScriptValue qtWrapperOf(const QScriptValue& value);

// The prototype of every stand-in of the engine.
QScriptValue standInPrototype(QScriptEngine* engine);

}  // namespace KsScriptMemberGuards
