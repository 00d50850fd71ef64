/*
 * A script's one-shot timer: the constructor connects the script function to timeout(), and
 * start() parents the object to the engine and keeps its own script wrapper so it is not
 * collected. timerEvent emits timeout once, watches the engine for an exception from the handler,
 * then calls stop(), which undoes all of this. m_stoppable keeps stop from running twice and
 * ignores stop calls made by the handler itself.
 */
#include "scriptproxy/KsSingleShotTimerProxy.h"

#include "KsAddonLog.h"
#include "ksbase/KsAssert.h"
#include "script/KsScriptWrap.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QTimerEvent>

namespace {

// The wrapper the constructor made; asked again with the same options it is the same value.
QScriptValue wrapperOf(QScriptEngine* engine, QObject* object) {
  return KsScriptWrap::scriptObject(engine, object, QScriptEngine::ScriptOwnership);
}

}  // namespace

KsSingleShotTimerProxy::KsSingleShotTimerProxy(QScriptEngine* engine, int interval, const QScriptValue& function)
    : m_engine(engine), m_interval(interval) {
  // On failure m_function stays invalid, which connected() reports.
  if (!qScriptConnect(this, SIGNAL(timeout()), QScriptValue(), function)) {
    reportCrash(engine, QStringLiteral("connect singleShotTimer slot failed!"), engine->currentContext()->backtrace());
    return;
  }
  m_function = function;
}

KsSingleShotTimerProxy::~KsSingleShotTimerProxy() = default;

void KsSingleShotTimerProxy::start() {
  // Starting again while running, or after the engine is gone, does nothing.
  if (m_timerId != -1 || !m_engine) return;
  setParent(m_engine);
  m_self = wrapperOf(m_engine, this);
  m_timerId = startTimer(m_interval, Qt::PreciseTimer);
  m_stoppable = true;
}

void KsSingleShotTimerProxy::stop() {
  if (!m_stoppable) return;
  if (m_timerId != -1) killTimer(m_timerId);
  m_timerId = -1;
  if (m_function.isValid()) qScriptDisconnect(this, SIGNAL(timeout()), QScriptValue(), m_function);
  m_function = QScriptValue();
  m_stoppable = false;
  setParent(nullptr);
  m_self = QScriptValue();
}

void KsSingleShotTimerProxy::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timerId) {
    QObject::timerEvent(event);
    return;
  }
  QScriptEngine* engine = m_engine;
  // Cleared so that a stop() called by the handler is ignored until the handler returns.
  m_stoppable = false;
  bool threw = false;
  QStringList backtrace;
  const QMetaObject::Connection watch = connect(engine, &QScriptEngine::signalHandlerException, this, [&] {
    threw = true;
    backtrace = engine->uncaughtExceptionBacktrace();
  });
  // The handler may delete this object; alive is then null and no member is touched.
  const QPointer<KsSingleShotTimerProxy> alive(this);
  emit timeout();
  disconnect(watch);
  if (!alive) return;
  if (threw) {
    reportCrash(engine, QStringLiteral("script crash in time event handler!"), backtrace);
    engine->clearExceptions();
  }
  m_stoppable = true;
  stop();
}

void KsSingleShotTimerProxy::reportCrash(QScriptEngine* engine, const QString& text, const QStringList& backtrace) {
  if (engine == nullptr) return;
  const QString message = QStringLiteral("Addon Crash! Id: ") + engine->property("AddonId").toString() +
                          QStringLiteral(" Version: ") + engine->property("AddonVersion").toString() +
                          QStringLiteral(", ") + text;
  ADDON_LOG(1, message);
  ksAssertReport("false", message, __FILE__, __LINE__);
  QString callstack;
  for (const QString& frame : backtrace) callstack += QStringLiteral("  Callstack: ") + KsAddonLog::oneLine(frame) + QLatin1Char('\n');
  // With an empty backtrace only the message is reported.
  if (callstack.isEmpty()) return;
  ADDON_LOG_LINES(1, callstack);
  ksAssertReport("false", callstack, __FILE__, __LINE__);
}
