/*
 * Shared logger for scripts: log writes a single-line form of the message to qDebug without
 * quotes, and permanentLog sends the filter and message to the add-on log, prefixed "from js: ".
 */
#include "scriptproxy/KsLoggerScriptObjectProxy.h"

#include "KsAddonLog.h"

#include <QDebug>

#include <memory>

KsLoggerScriptObjectProxy* KsLoggerScriptObjectProxy::instance() {
  static const std::unique_ptr<KsLoggerScriptObjectProxy> logger(new KsLoggerScriptObjectProxy);
  return logger.get();
}

KsLoggerScriptObjectProxy::KsLoggerScriptObjectProxy() = default;

KsLoggerScriptObjectProxy::~KsLoggerScriptObjectProxy() = default;

void KsLoggerScriptObjectProxy::log(const QString& msg) { qDebug().noquote() << KsAddonLog::oneLine(msg); }

void KsLoggerScriptObjectProxy::permanentLog(const QString& filter, const QString& msg) {
  ADDON_LOG(1, QStringLiteral("from js: ") + filter + QLatin1Char(' ') + msg);
}
