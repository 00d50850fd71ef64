/*
 * Implements the Sys object each script add-on sees: most calls forward to the owning KsJsAddon,
 * while this object holds the add-on's engine, its windows and panel, and its timers. Two timer
 * schemes exist: startTimer drives one shared repeating QTimer to which each call connects another
 * function, and setTimeout and setInterval start QObject timers whose ids map in m_scriptTimers to
 * a function, a this value and a repeat flag, run from timerEvent. Incoming bytes reach scripts
 * through deliver(), and outgoing ones go out through send().
 */
#include "addon/KsSysObjectProxy.h"

#include "KsAddonLog.h"
#include "addon/KsJsAddon.h"
#include "addonmanager/KsAddonHelper.h"
#include "component/KsServiceRoot.h"
#include "ksutility/KsOpenUrl.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/DuiXmlUI.h"
#include "uiforge/KsBinaryStream.h"

#include <QFontMetrics>
#include <QScriptContext>
#include <QScriptEngine>
#include <QTimerEvent>

namespace {
constexpr int kMinRepeatingIntervalMs = 50;
constexpr int kMinScriptTimerMs = 4;
}  // namespace

// addon is not owned here; this proxy is the add-on's d and is owned by it.
KsSysObjectProxy::KsSysObjectProxy(KsJsAddon* owner) : addon(owner), engine(std::make_unique<QScriptEngine>()) {
  // Script timers fire after their interval, never before.
  m_repeatingTimer.setTimerType(Qt::PreciseTimer);
}

KsSysObjectProxy::~KsSysObjectProxy() = default;

void KsSysObjectProxy::deliver(const QByteArray& bytes) {
  // The stream lives on the stack only for the emit, so handlers must read it during the call.
  KsBinaryStream stream(bytes);
  emit messageArrived(&stream);
  // Refusals raised by the handlers are logged once they have returned.
  KsScriptWrap::logPendingRefusals(engine.get());
}

QObject* KsSysObjectProxy::getObject(const QString& name) {
  QObject* object = addon->getObject(name);
  // Offered to this add-on; reached any other way, it is only read.
  KsScriptWrap::offer(engine.get(), object);
  return object;
}

bool KsSysObjectProxy::createWindow(const QString& xml) { return addon->createWindow(xml); }

QObject* KsSysObjectProxy::createWindowEx(const QString& xml) { return addon->createWindowEx(xml, false); }

QObject* KsSysObjectProxy::createWindowWithoutParent(const QString& xml) { return addon->createWindowEx(xml, true); }

bool KsSysObjectProxy::createDialog(const QString& xml) { return addon->createDialog(xml); }

bool KsSysObjectProxy::createWidget(const QString& xml, const QString& parent) { return addon->createWidget(xml, parent); }

bool KsSysObjectProxy::createWidget(const QString& xml, QObject* parent) {
  auto* widget = qobject_cast<DuiWidget*>(parent);
  // Anything that is not a DuiWidget fails at once.
  if (widget == nullptr) return false;
  // A script's call was asked already (KsScriptMemberRules); this is for native callers.
  if (!KsScriptWrap::mayUse(engine.get(), widget, KsScriptWrap::Use::BuildInto)) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 %2 cannot hold the add-on's widgets: it is not the add-on's")
                     .arg(addon->addonId(), KsScriptWrap::nameOf(widget)));
    return false;
  }
  return DuiXmlUI::createFromFile(xml, widget);
}

void KsSysObjectProxy::startTimer(int interval, const QScriptValue& timeoutPorc) {
  // Every call adds one more function; all of them run on each tick.
  qScriptConnect(&m_repeatingTimer, SIGNAL(timeout()), engine->globalObject(), timeoutPorc);
  // Intervals under 50 ms are raised, so an interval of 10 runs every 50 ms; a later call restarts
  // the shared timer with its own interval for every function connected so far.
  m_repeatingTimer.start(qMax(interval, kMinRepeatingIntervalMs));
}

// Stops all connected functions together; their connections stay, so a later startTimer runs them
// again along with the new one.
void KsSysObjectProxy::stopTimer() { m_repeatingTimer.stop(); }

void KsSysObjectProxy::messageBox(const QString& /*title*/, const QString& /*text*/, const QString& /*btn*/) {}

void KsSysObjectProxy::launchApplication(const QString& virtualIp, const QString& application, const QString& cmdLine,
                                         int appType) {
  addon->launchApplication(virtualIp, application, cmdLine, appType);
}

bool KsSysObjectProxy::openUrl(const QString& url) { return addon->openUrl(url); }

int KsSysObjectProxy::textLength(const QFont& f, const QString& text) { return QFontMetrics(f).horizontalAdvance(text); }

// For add-on id 42 this gives *42/.
QString KsSysObjectProxy::addonPathHeader() { return QLatin1Char('*') + addon->addonId() + QLatin1Char('/'); }

bool KsSysObjectProxy::isDebugging() { return false; }

QString KsSysObjectProxy::addonPath() { return addon->addonPath(); }

QString KsSysObjectProxy::addonId() { return addon->addonId(); }

QString KsSysObjectProxy::currentUserPath() { return DuiApplication::instance()->currentUserPath(); }

void KsSysObjectProxy::collectGarbage() { addon->collectGarbage(); }

int KsSysObjectProxy::setTimeout() { return startScriptTimer(false); }

bool KsSysObjectProxy::clearTimeout(int timerid) { return clearScriptTimer(timerid, false); }

int KsSysObjectProxy::setInterval() { return startScriptTimer(true); }

bool KsSysObjectProxy::clearInterval(int timerid) { return clearScriptTimer(timerid, true); }

QString KsSysObjectProxy::productInfo(const QString& key) {
  const comptr<IVeyoConfig> config = KsServiceRoot::queryService<IVeyoConfig>(kCommonServiceName, IVeyoConfig_UUID);
  return config ? config->productInfo(key) : QString();
}

quint32 KsSysObjectProxy::sdkVersion() { return kFrameworkVersion; }

void KsSysObjectProxy::setPlatformVersion(int version) { addon->setProVersion(version); }

void KsSysObjectProxy::setTemplate(bool is) { addon->setTemplate(is); }

bool KsSysObjectProxy::isTemplate() { return addon->isTemplate(); }

void KsSysObjectProxy::send(KsBinaryStream* msg) {
  if (msg) addon->onRecvFromJS(msg->data());
}

bool KsSysObjectProxy::iconic() const { return addon->iconicByWindow(); }

bool KsSysObjectProxy::visible() const { return addon->visibleByWindow(); }

QList<QWidget*> KsSysObjectProxy::addonWindows() const {
  QList<QWidget*> windows;
  for (QWidget* window : {static_cast<QWidget*>(frameWindow.data()), static_cast<QWidget*>(dialog.data())}) {
    if (window) windows << window;
  }
  for (const QPointer<DuiFrameWindow>& window : extraWindows) {
    if (window) windows << window.data();
  }
  return windows;
}

int KsSysObjectProxy::startScriptTimer(bool repeat) {
  QScriptContext* script = context();
  // Without a script context, as for a native caller, no timer starts and 0 is returned.
  if (script == nullptr) return 0;
  if (script->argumentCount() < 2) {
    script->throwError(QScriptContext::TypeError, QStringLiteral("insufficent arguments!"));
    return 0;
  }
  const QScriptValue function = script->argument(0);
  if (!function.isFunction()) {
    script->throwError(QScriptContext::TypeError, QStringLiteral("invalid timer proc received!"));
    return 0;
  }
  // Intervals below 4 ms are raised: 0 gives 4, and a non-number converts to 0 and so gives 4 as
  // well.
  const int interval = qMax(script->argument(1).toInt32(), kMinScriptTimerMs);
  const int id = QObject::startTimer(interval, Qt::PreciseTimer);
  // An id of 0 means no timer started; it is returned as it is and nothing is stored. The third
  // argument is kept as the this value for the call.
  if (id != 0) m_scriptTimers.insert(id, ScriptTimer {script->argument(2), function, repeat});
  return id;
}

bool KsSysObjectProxy::clearScriptTimer(int timerId, bool repeat) {
  const auto found = m_scriptTimers.constFind(timerId);
  // An id from setTimeout passed to clearInterval, or the reverse, is refused and that timer keeps
  // running.
  if (found == m_scriptTimers.constEnd() || found->repeat != repeat) return false;
  killTimer(timerId);
  m_scriptTimers.erase(found);
  return true;
}

void KsSysObjectProxy::timerEvent(QTimerEvent* event) {
  // A released add-on's timers still fire but run nothing, and one-shot timers stay registered
  // then.
  if (addon->isReleased()) return;  // removed; its deletion waits for the event loop
  const int id = event->timerId();
  const auto found = m_scriptTimers.constFind(id);
  if (found == m_scriptTimers.constEnd()) {
    // Ids not in the map are not script timers and go to the base handler.
    QObject::timerEvent(event);
    return;
  }
  // Copied out first, because the call may erase the map entry.
  const ScriptTimer timer = found.value();
  QScriptValue function = timer.function;
  function.call(timer.thisObject);
  addon->reportUncaughtException(QStringLiteral("timer"));
  // The call may have cleared this timer, or removed the add-on (whose deletion waits).
  if (addon->isReleased() || timer.repeat) return;
  // A one-shot timer is killed only if the call did not clear it already, in which case remove
  // returns 0.
  if (m_scriptTimers.remove(id) > 0) killTimer(id);
}
