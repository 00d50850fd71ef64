/*
 * Proxies default to one instance shared across add-ons. The built-in-only flag is read through a
 * meta-object lookup followed by a direct invocation.
 */
#include "script/KsScriptObjectProxy.h"

KsScriptObjectProxy::KsScriptObjectProxy(QObject* parent) : QObject(parent) {}

KsScriptObjectProxy::~KsScriptObjectProxy() = default;

bool KsScriptObjectProxy::isAddonLevel() { return false; }

bool KsScriptObjectProxy::isForBuiltInOnly(QObject* proxy) {
  if (proxy == nullptr || proxy->metaObject()->indexOfMethod("isBuildInProxy()") < 0) return false;
  bool answer = false;
  return QMetaObject::invokeMethod(proxy, "isBuildInProxy", Qt::DirectConnection, Q_RETURN_ARG(bool, answer)) && answer;
}
