#include "uiforge/KSHttpManager.h"

#include "uiforge/KSHttpCache.h"
#include "uiforge/KSHttpCacheBudget.h"
#include "uiforge/KSHttpResponse.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace {

KSHttpManager* g_manager = nullptr;

// Tests shorten the wait and lower the bounds through these variables; any other value keeps the
// default.
qint64 settingFromEnvironment(const char* name, qint64 fallback) {
  bool ok = false;
  const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
  return ok && value > 0 ? value : fallback;
}

KSHttpResponse::Limits limits() {
  return {settingFromEnvironment("KSHTTP_TEST_MAX_RESPONSE_BYTES", KSHttpManager::kMaxResponseBytes),
          static_cast<int>(qMin<qint64>(settingFromEnvironment("KSHTTP_TEST_NO_DATA_MS", KSHttpManager::kNoDataTimeoutMs),
                                        KSHttpManager::kNoDataTimeoutMs)),
          settingFromEnvironment("KSHTTP_TEST_MAX_CACHE_BYTES", KSHttpManager::kMaxCacheBytes)};
}

}  // namespace

KSHttpManager* KSHttpManager::instance() {
  if (g_manager == nullptr) {
    g_manager = new KSHttpManager;
    // Qt Network must not outlive the application object.
    qAddPostRoutine(&KSHttpManager::destroy);
  }
  return g_manager;
}

void KSHttpManager::destroy() {
  delete g_manager;
  g_manager = nullptr;
}

KSHttpManager::KSHttpManager() : m_cacheBudget(std::make_shared<KSHttpCacheBudget>()) {}

KSHttpManager::~KSHttpManager() = default;

QString KSHttpManager::cacheFileOf(const QString& url, const QString& category) {
  return KSHttpCache::fileOf(url, category);
}

bool KSHttpManager::reserveDownload(qint64 bytes) { return m_cacheBudget->reserve(bytes, limits().maxCacheBytes); }

void KSHttpManager::releaseDownload(qint64 bytes) { m_cacheBudget->release(bytes); }

KSHttpResponse* KSHttpManager::getCachedResponse(const QString& url, const QString& category, int cachePolicy,
                                                 QObject* receiver, const char* finishedSlot) {
  return makeResponse(url, cacheFileOf(url, category), cachePolicy == ApplicationCache, receiver, finishedSlot);
}

KSHttpResponse* KSHttpManager::getResponse(const QString& url, const QString& /*category*/, QObject* receiver,
                                           const char* finishedSlot) {
  return makeResponse(url, QString(), false, receiver, finishedSlot);
}

KSHttpResponse* KSHttpManager::makeResponse(const QString& url, const QString& cacheFile, bool useCache,
                                            QObject* receiver, const char* finishedSlot) {
  auto* response = new KSHttpResponse(url, cacheFile, useCache, limits(), m_cacheBudget, receiver ? receiver : this);
  if (receiver && finishedSlot) connect(response, SIGNAL(finished(bool)), receiver, finishedSlot);
  // A network of its own: Qt serves all replies of a QNetworkAccessManager on one thread, and a
  // reply that reads without its bound (which can reach Qt too late) keeps that thread to itself
  // while its server sends faster than the thread takes the bytes; no other reply of the network
  // gets a byte then, nor does an abort arrive. What is left of the networks goes with the manager.
  response->start(new QNetworkAccessManager(this));
  return response;
}
