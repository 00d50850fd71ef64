#pragma once
// What page script of one top-frame document calls to reach the host's window.external object.
// The control adds a fresh bridge each time it gives a document window.external (an offer), with
// a script shim that defines the members as functions; each call asks the control again whether
// the offer still holds, looks its member up once per offer, passes strings as VT_BSTR and every
// other value as a non-string, and always asks for a result. A failure becomes a script Error.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "com/Dispatch.h"
#include "com/DispatchArguments.h"

namespace webcontrol {

class ExternalGate {
 public:
  // The host's external object, with a reference, when script of the offer `offer` may call
  // `member` now; else null, the refusal logged.
  virtual IDispatch* externalForCall(quint64 offer, const QString& member) = 0;
  // Bracket every call: the control keeps itself and its page alive in between.
  virtual void callStarted() = 0;
  virtual void callEnded() = 0;

 protected:
  ~ExternalGate() = default;
};

class ExternalBridge final : public QObject {
  Q_OBJECT

 public:
  ExternalBridge(ExternalGate& gate, quint64 offer) : m_gate(&gate), m_offer(offer) {}

  bool isCalling() const { return m_depth > 0; }
  // The control is going: every later call fails without reaching it.
  void detach() { m_gate = nullptr; }

  // The window property the bridge is added as; the shim takes it from there at once and removes it,
  // before any script of the page runs.
  static QString PropertyName();
  // Script that takes the bridge from its property, removes the property, and makes window.external
  // with one function per member. The same text for every document, so that the script engine
  // compiles it once.
  static QString ShimScript(const QStringList& members);

  // Entry points for calls whose arguments are all strings, and one for any others. Each returns
  // the result text, or the failing HRESULT as a number.
  Q_INVOKABLE QVariant call0(const QString& member);
  Q_INVOKABLE QVariant call1(const QString& member, const QString& a);
  Q_INVOKABLE QVariant call2(const QString& member, const QString& a, const QString& b);
  Q_INVOKABLE QVariant call3(const QString& member, const QString& a, const QString& b, const QString& c);
  Q_INVOKABLE QVariant call4(const QString& member, const QString& a, const QString& b, const QString& c,
                             const QString& d);
  // `kinds` has one letter per argument: s string, n number, b boolean, z null, u undefined, o other;
  // `values` the string, or the text of a number or boolean.
  Q_INVOKABLE QVariant callTyped(const QString& member, const QString& kinds, const QStringList& values);

 private:
  QVariant callStrings(const QString& member, std::initializer_list<const QString*> strings);
  QVariant call(const QString& member, winport::DispatchArguments& arguments);
  HRESULT lookUp(IDispatch* external, const QString& member, DISPID* id);

  struct LookUp {
    HRESULT result;
    DISPID id;
  };

  ExternalGate* m_gate;
  const quint64 m_offer;
  int m_depth = 0;
  QHash<QString, LookUp> m_ids;
};

}  // namespace webcontrol
