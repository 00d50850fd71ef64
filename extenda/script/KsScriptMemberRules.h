#pragma once
// What each method a script can reach does to the object it is called on and to the objects passed
// to it, for every class of the framework, of the widget library and of Qt below them: one row per
// method, so that a method that gets no row is refused and found by the tests. Properties need no
// row: reading one is free, writing one changes its object. A class the framework does not know
// (the host's own) follows one rule for all its methods: its slots and invokable methods are its
// script interface, which serves what is offered to the add-on (addGlobalObject, Sys.getObject)
// and what the add-on owns, and its signals are emitted by scripts only on what the add-on owns.
// Whose an object is, and which object is which, is KsScriptWrap's.

#include <QByteArray>
#include <QList>

#include <array>

struct QMetaObject;

namespace KsScriptMemberRules {

// What a call of the method is.
enum class Call {
  Read,          // reads its object (a query, or reading a stream it was handed): on any object
  Api,           // the script interface of a framework or host object: on what is offered to the add-on
  Change,        // changes its object: on the add-on's own objects and windows
  Delete,        // deletes its object: on the add-on's own objects
  Emit,          // emits a signal, a change of its object: on the add-on's own objects and windows
  ScriptSignal,  // emits a signal declared for scripts: as Emit, and on the add-on's own Sys
  Never,         // a signal by which QObject or QtScript keep their books, or Qt's inner work
};

// What the method does with an object passed at one position.
enum class Pass {
  Value,      // no object is taken there
  Read,       // reads it (follows it, sends or writes its bytes)
  Change,     // changes it (fills a stream, changes a window)
  BuildInto,  // makes widgets inside it
};

constexpr int kMaxObjectArguments = 4;

struct MethodRule {
  Call call { Call::Change };
  std::array<Pass, kMaxObjectArguments> passes {};
  // The method has a failure result (false): a refusal answers it instead of throwing.
  bool refusalAnswersFalse { false };
};

// The rule of the method at methodIndex of the meta-object. For a method of a known class, its row;
// null when that class has none for it. For a method of a class the framework does not know, the
// rule of a host's method: Emit for a signal, else Api.
const MethodRule* ruleOf(const QMetaObject* meta, int methodIndex);

// Whether the class is one whose methods the rows name (the framework's, the widget library's, Qt's).
bool isKnown(const QMetaObject* meta);

// The meta-object of the class that declares the method at methodIndex.
const QMetaObject* declaringClass(const QMetaObject* meta, int methodIndex);

// The signatures of the rows of a class, in order; for the tests.
QList<QByteArray> rowsOf(const QByteArray& className);

}  // namespace KsScriptMemberRules
