#include "uiforge/KSHttpManager.h"

#include "ksutility/KsCrypto.h"
#include "uiforge/KSHttpResponse.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

KSHttpManager* g_manager = nullptr;

// Tests lower the bound through this variable; any other value keeps the default.
qint64 maxResponseBytes() {
  bool ok = false;
  const qint64 value = qEnvironmentVariable("KSHTTP_TEST_MAX_RESPONSE_BYTES").toLongLong(&ok);
  return ok && value > 0 ? value : KSHttpManager::kMaxResponseBytes;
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

KSHttpManager::KSHttpManager() : m_network(new QNetworkAccessManager(this)) {}

KSHttpManager::~KSHttpManager() = default;

QString KSHttpManager::cacheFileOf(const QString& url, const QString& category) {
  QString folder = category;
  folder.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  const QString digest = QString::fromLatin1(KsUtility::crypto::sha1(url.toUtf8()).toHex());
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/kestrin/veyo/http/") +
         folder + QLatin1Char('/') + digest;
}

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
  auto* response = new KSHttpResponse(url, cacheFile, useCache, maxResponseBytes(), receiver ? receiver : this);
  if (receiver && finishedSlot) connect(response, SIGNAL(finished(bool)), receiver, finishedSlot);
  response->start(m_network);
  return response;
}
