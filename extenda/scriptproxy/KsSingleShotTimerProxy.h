#pragma once
// "SingleShotTimer": calls a script function once, a given time after start(). While it runs it
// is a child of its engine and holds its own script value, so it outlives the script's variable
// and dies with the add-on; once fired or stopped it has no handler and belongs to the collector
// again. A handler that throws is reported as an add-on crash. Owned by the engine; user-interface
// thread.

#include <QObject>
#include <QPointer>
#include <QScriptValue>
#include <QScriptable>

class QScriptEngine;

class KsSingleShotTimerProxy : public QObject, public QScriptable {
  Q_OBJECT

 public:
  // Connects the function to timeout(); when that fails, reports an add-on crash and throws a
  // TypeError in the calling script (see connected()).
  KsSingleShotTimerProxy(QScriptEngine* engine, int interval, const QScriptValue& function);
  ~KsSingleShotTimerProxy() override;

  bool connected() const { return m_function.isValid(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();

  // "Addon Crash! Id: <id> Version: <version>, <text>" and the engine's backtrace, logged and
  // reported as failed assertions.
  static void reportCrash(QScriptEngine* engine, const QString& text, const QStringList& backtrace);

 signals:
  void timeout();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  QPointer<QScriptEngine> m_engine;
  QScriptValue m_function;
  QScriptValue m_self;  // while running: keeps the collector off
  int m_timerId { -1 };
  int m_interval;
  bool m_stoppable { false };
};
