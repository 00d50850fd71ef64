/*
 * Downloads for scripts: downloadFile checks the scheme and asks KSHttpManager for a cached or
 * plain response wired to on_download_done and on_readyToRead. The done slot stores the bytes and
 * cache file name, then emits completed. fileName and getData return what the last successful
 * download left.
 */
#include "scriptproxy/KsHttpScriptObjectProxy.h"

#include "KsAddonLog.h"
#include "uiforge/KSHttpManager.h"
#include "uiforge/KSHttpResponse.h"
#include "uiforge/KsBinaryStream.h"

#include <QMetaObject>
#include <QUrl>

namespace {
const QString kCategory = QStringLiteral("plugindownload");
}

KsHttpScriptObjectProxy::KsHttpScriptObjectProxy(QObject* parent) : QObject(parent) {}

KsHttpScriptObjectProxy::~KsHttpScriptObjectProxy() = default;

void KsHttpScriptObjectProxy::downloadFile(const QString& url) {
  const QString scheme = QUrl(url).scheme().toLower();
  // Qt Network would also read file:, qrc: and data: URLs, and the script could send them on.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    ADDON_LOG(1, QStringLiteral("only http and https are downloaded: ") + url);
    // Queued so completed fires after downloadFile returns, letting the script connect its handler
    // after the call too.
    QMetaObject::invokeMethod(this, [this] { emit completed(false); }, Qt::QueuedConnection);
    return;
  }
  KSHttpManager* manager = KSHttpManager::instance();
  // m_makeCache picks the cached request, and m_applicationCache then chooses ApplicationCache
  // over RefreshCache; both are true by default.
  KSHttpResponse* response =
      m_makeCache ? manager->getCachedResponse(url, kCategory,
                                               m_applicationCache ? KSHttpManager::ApplicationCache
                                                                  : KSHttpManager::RefreshCache,
                                               this, SLOT(on_download_done(bool)))
                  : manager->getResponse(url, kCategory, this, SLOT(on_download_done(bool)));
  connect(response, SIGNAL(readyToRead()), this, SLOT(on_readyToRead()));
}

void KsHttpScriptObjectProxy::get(const QString& url) { downloadFile(url); }

QString KsHttpScriptObjectProxy::fileName() { return m_cacheFileName; }

void KsHttpScriptObjectProxy::getData(KsBinaryStream* stream) {
  if (stream) stream->setData(m_data);
}

void KsHttpScriptObjectProxy::setMakeCache(bool makeCache) { m_makeCache = makeCache; }

void KsHttpScriptObjectProxy::setCachePolicy(bool applicationCache) { m_applicationCache = applicationCache; }

void KsHttpScriptObjectProxy::on_readyToRead() {
  if (auto* response = qobject_cast<KSHttpResponse*>(sender())) emit dataAvailable(response->size());
}

void KsHttpScriptObjectProxy::on_download_done(bool successed) {
  ksbase::log(1, "CommonSlot", __FILE__, __LINE__,
              QStringLiteral("successed:") + (successed ? QStringLiteral("true") : QStringLiteral("false")));
  auto* response = qobject_cast<KSHttpResponse*>(sender());
  // A failed download keeps the previous data and file name.
  if (successed && response) {
    m_data = response->data();
    m_cacheFileName = response->cacheFileName();
  }
  // deleteLater, since the response is still emitting the signal that called this slot.
  if (response) response->deleteLater();
  emit completed(successed);
}
