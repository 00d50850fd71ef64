// How KsScriptWrap logs refusals: each once, at the script line that made it, as one line of the
// log (KsAddonLog), at most 100 lines a second for one add-on, and none lost when the add-on goes.

#include "KsAddonLog.h"
#include "script/KsScriptEngineState.h"
#include "script/KsScriptWrap.h"

#include <QElapsedTimer>
#include <QList>
#include <QScriptContext>
#include <QScriptContextInfo>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {

constexpr char kRefusalsProperty[] = "KsScriptRefusals";
const QString kLoggedMark = QStringLiteral("ksLogged");
constexpr int kLinesPerWindow = 100;
constexpr qint64 kWindowMs = 1000;

// How many refusals of all engines wait for their line: most of the time none, and the framework
// asks on every return from a script.
std::atomic<int> g_pendingRefusals { 0 };

// A refused property write, with the error that will carry its line.
struct PendingRefusal {
  QScriptValue error;
  QString why;
  QString nearestPlace;  // where the script was, should the error never tell
};

// One engine's refusal log.
class RefusalLog {
 public:
  explicit RefusalLog(QScriptEngine* engine) : m_addonId(engine->property("AddonId").toString()) {
    // One flush waits in the event loop for the writes refused since the last, however many.
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    QObject::connect(&m_flush, &QTimer::timeout, engine, [engine] { KsScriptWrap::logPendingRefusals(engine); });
    m_countFlush.setSingleShot(true);
    QObject::connect(&m_countFlush, &QTimer::timeout, [this] { logUnloggedCount(); });
  }

  // The engine is gone: its errors say nothing any more.
  ~RefusalLog() {
    for (const PendingRefusal& refusal : std::exchange(m_pending, {})) log(refusal.nearestPlace, refusal.why);
    g_pendingRefusals -= m_pendingCount;
    logUnloggedCount();
  }

  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  void log(const QString& place, const QString& why) {
    if (!m_window.isValid() || m_window.elapsed() >= kWindowMs) {
      logUnloggedCount();
      m_window.start();
      m_lines = 0;
    }
    if (m_lines < kLinesPerWindow) {
      ++m_lines;
      ADDON_LOG(1, QStringLiteral("[Script refusal] addonId:%1 %2 %3").arg(m_addonId, place, why));
      return;
    }
    if (m_unlogged++ == 0) m_countFlush.start(static_cast<int>(qMax<qint64>(0, kWindowMs - m_window.elapsed())));
  }

  void logUnloggedCount() {
    m_countFlush.stop();
    if (m_unlogged == 0) return;
    ADDON_LOG(1, QStringLiteral("[Script refusal] addonId:%1 %2 more refusals within a second, not logged one by one")
                     .arg(m_addonId)
                     .arg(m_unlogged));
    m_unlogged = 0;
  }

  void addPending(PendingRefusal refusal) {
    m_pending.append(std::move(refusal));
    ++m_pendingCount;
    ++g_pendingRefusals;
    if (!m_flush.isActive()) m_flush.start();
  }

  void logPending() {
    if (m_pending.isEmpty()) return;
    g_pendingRefusals -= m_pendingCount;
    m_pendingCount = 0;
    m_flush.stop();
    for (const PendingRefusal& refusal : std::exchange(m_pending, {})) {
      const QScriptValue line = refusal.error.property(QStringLiteral("lineNumber"));
      const QString place = line.isNumber() ? QStringLiteral("file:%1 line:%2")
                                                  .arg(refusal.error.property(QStringLiteral("fileName")).toString())
                                                  .arg(line.toInt32())
                                            : refusal.nearestPlace;
      log(place, refusal.why);
    }
  }

 private:
  const QString m_addonId;
  QList<PendingRefusal> m_pending;
  int m_pendingCount { 0 };
  QTimer m_flush;
  QElapsedTimer m_window;  // the second the lines counted are in
  int m_lines { 0 };
  qint64 m_unlogged { 0 };
  QTimer m_countFlush;  // logs the count at the end of the second
};

}  // namespace

Q_DECLARE_METATYPE(QSharedPointer<RefusalLog>)

namespace {

// The file and line of the script code nearest to the context.
QString scriptPlace(QScriptContext* context) {
  for (QScriptContext* frame = context; frame != nullptr; frame = frame->parentContext()) {
    const QScriptContextInfo info(frame);
    if (info.lineNumber() > 0) return QStringLiteral("file:%1 line:%2").arg(info.fileName()).arg(info.lineNumber());
  }
  return QStringLiteral("file: line:0");
}

RefusalLog* refusalLogOf(QScriptEngine* engine) { return engineState<RefusalLog>(engine, kRefusalsProperty); }

}  // namespace

namespace KsScriptWrap {

void logRefusal(QScriptContext* context, const QString& why) {
  QScriptEngine* engine = context->engine();
  logPendingRefusals(engine);
  refusalLogOf(engine)->log(scriptPlace(context), why);
}

QScriptValue refuse(QScriptContext* context, const QString& why) {
  logRefusal(context, why);
  QScriptValue error = context->throwError(QScriptContext::TypeError, why);
  markLogged(error);
  return error;
}

void refuseWrite(QScriptContext* context, const QString& why) {
  QScriptEngine* engine = context->engine();
  logPendingRefusals(engine);
  const QString place = scriptPlace(context);
  QScriptValue error = context->throwError(QScriptContext::TypeError, why);
  markLogged(error);
  refusalLogOf(engine)->addPending(PendingRefusal {error, why, place});
}

void logPendingRefusals(QScriptEngine* engine) {
  if (g_pendingRefusals.load(std::memory_order_relaxed) == 0) return;
  if (RefusalLog* log = findEngineState<RefusalLog>(engine, kRefusalsProperty)) log->logPending();
}

void finishRefusals(QScriptEngine* engine) {
  if (RefusalLog* log = findEngineState<RefusalLog>(engine, kRefusalsProperty)) {
    log->logPending();
    log->logUnloggedCount();
  }
}

bool isLogged(const QScriptValue& exception) { return exception.isObject() && exception.property(kLoggedMark).toBool(); }

void markLogged(QScriptValue exception) {
  if (exception.isObject()) exception.setProperty(kLoggedMark, true, QScriptValue::SkipInEnumeration);
}

}  // namespace KsScriptWrap
