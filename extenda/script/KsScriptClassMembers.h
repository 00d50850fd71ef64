#pragma once
// What a script reaches by one name on objects of one class, found once per class and engine: the
// property or the methods the name stands for, each method with its rule (KsScriptMemberRules) and
// what calling it takes. A stand-in's use of a member looks it up here by the name QtScript hands
// over, so that a call or a read asks only whose the object is (KsScriptOwnership).
// User-interface thread.

#include "script/KsScriptMemberRules.h"

#include <QHash>
#include <QScriptString>
#include <QVector>

#include <memory>
#include <vector>

class QScriptEngine;
struct QMetaObject;

// One method a member name stands for.
struct KsScriptMethod {
  int index { -1 };
  const KsScriptMemberRules::MethodRule* rule { nullptr };  // null: it has no rule and is refused
  bool isSignal { false };
  // Its rule names the use of an object passed to it.
  bool passesObjects { false };
  // Which parameters take an object, to tell overloads apart.
  QVector<bool> objectParameters;
  // Its parameters and result are of types the stand-in converts as QtScript does, so that it may
  // call the method itself rather than through QtScript's wrapper.
  bool callsDirectly { false };
  // Its signature: the name QtScript's wrapper calls exactly this overload by.
  QScriptString signature;
};

// A member a script reaches by one name on objects of one class.
struct KsScriptMember {
  enum Kind { Property, Method };

  Kind kind { Property };
  uint id { 0 };                          // the engine's number for it, for QScriptClass
  const QMetaObject* meta { nullptr };  // the class it was found on, and serves: each class has its own
  QScriptString name;

  // A property.
  int property { -1 };
  bool declaredByHost { false };  // by a class the rules do not know: the host's own
  bool placesItem { false };      // takes the graphics item that holds its object ("parent")
  bool takesObject { false };     // its value is an object
  const QMetaObject* valueClass { nullptr };  // the class of that object; null when unknown

  // A method.
  QVector<KsScriptMethod> methods;  // the overloads of the name, or the one a signature names
  bool isSignal { false };          // every one is a signal
  // A script handler of the signal gets only values that convert to stand-ins by themselves.
  bool plainSignalArguments { true };
};

class KsScriptClassMembers {
 public:
  // Members get ids from firstId on.
  KsScriptClassMembers(QScriptEngine* engine, uint firstId);
  ~KsScriptClassMembers();
  KsScriptClassMembers(const KsScriptClassMembers&) = delete;
  KsScriptClassMembers& operator=(const KsScriptClassMembers&) = delete;

  // The member the name stands for on objects of the class: a property, methods by name, or one
  // method by its signature ("deleteLater()", spaces and all); null when none (a dynamic property
  // or a child object may have the name).
  const KsScriptMember* find(const QMetaObject* meta, const QScriptString& name);

  // The member of an id find gave; null for any other number.
  const KsScriptMember* at(uint id) const;

  // How many members find has made.
  size_t memberCount() const;

 private:
  struct ClassEntry;

  ClassEntry& entryOf(const QMetaObject* meta);
  std::unique_ptr<KsScriptMember> resolve(ClassEntry& entry, const QScriptString& name);
  KsScriptMethod methodOf(const QMetaObject* meta, int index) const;

  QScriptEngine* m_engine;
  uint m_firstId;
  QHash<const QMetaObject*, ClassEntry*> m_classes;
  ClassEntry* m_lastClass { nullptr };
  std::vector<std::unique_ptr<KsScriptMember>> m_members;  // by id - firstId
};
