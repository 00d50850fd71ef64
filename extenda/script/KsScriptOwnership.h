#pragma once
// Whose each object an add-on's script reaches is, for the add-on whose script runs in one engine
// (KsScriptWrap says what each owner allows):
// - the add-on's own: what its script constructed, what native code made for it (adopt), and
//   every widget inside its windows, its panel or what it made;
// - its windows (Window, Dialog, and those createWindowEx made);
// - the widgets it fills but does not own: its windows' root widgets and its panel;
// - offered to it: what the host and the framework hand it on purpose (globals, Sys.getObject,
//   the tooltip), each object to the add-ons it was handed to;
// - anything else.
// A new object at the address of a deleted one is none of these. User-interface thread.

#include "script/KsScriptWrap.h"

#include <QHash>
#include <QPointer>
#include <QScriptEngine>
#include <QSharedPointer>
#include <QVarLengthArray>

class KsScriptOwnership {
 public:
  explicit KsScriptOwnership(QScriptEngine* engine);

  // The engine's, made on first use; null before for find.
  static KsScriptOwnership* of(QScriptEngine* engine);
  static QSharedPointer<KsScriptOwnership> shared(QScriptEngine* engine);
  static const KsScriptOwnership* find(const QScriptEngine* engine);

  void setScope(const KsScriptScope* scope) { m_scope = scope; }

  // What the script made, with the ownership its value has.
  void addMade(QObject* object, QScriptEngine::ValueOwnership ownership);
  const QScriptEngine::ValueOwnership* madeAs(const QObject* object) const;

  void offer(QObject* object);
  bool isOffered(const QObject* object) const;
  bool isScriptInterface(const QObject* object) const;

  bool mayUse(const QObject* object, KsScriptWrap::Use use) const;

 private:
  enum class Owner { Addon, Window, Container, Other };

  // Objects that count only while they live.
  template <class Value>
  class LiveObjects {
   public:
    void insert(QObject* object, Value value);
    const Value* find(const QObject* object) const;

   private:
    struct Entry {
      QPointer<QObject> object;
      Value value;
    };
    QHash<const QObject*, Entry> m_objects;
    int m_sweepAt { 64 };
  };

  // The widgets it fills: its panel and its windows' root widgets.
  using Containers = QVarLengthArray<const QObject*, 8>;

  Owner ownerOf(const QObject* object) const;
  bool isMade(const QObject* object) const { return object != nullptr && m_made.find(object) != nullptr; }
  Containers containers() const;

  const KsScriptScope* m_scope { nullptr };
  LiveObjects<QScriptEngine::ValueOwnership> m_made;
  LiveObjects<bool> m_offered;
};
