#include "addon/KsSysObjectProxy.h"

#include "addon/KsJsAddon.h"
#include "uiforge/KsBinaryStream.h"

#include <QScriptEngine>

KsSysObjectProxy::KsSysObjectProxy(KsJsAddon* owner) : addon(owner), engine(std::make_unique<QScriptEngine>()) {}

KsSysObjectProxy::~KsSysObjectProxy() = default;

void KsSysObjectProxy::deliver(const QByteArray& bytes) {
  KsBinaryStream stream(bytes);
  emit messageArrived(&stream);
}

void KsSysObjectProxy::send(KsBinaryStream* msg) {
  if (msg) addon->onRecvFromJS(msg->data());
}
