#include "uiforge/KSHttpResponse.h"

#include "ksbase/KsLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

namespace {

void logFailure(const QString& text) { ksbase::log(1, "Dui", __FILE__, __LINE__, text); }

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

KSHttpResponse::KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, qint64 maxBytes,
                               QObject* parent)
    : QObject(parent), m_url(url), m_cacheFile(cacheFile), m_useCache(useCache), m_maxBytes(maxBytes) {}

KSHttpResponse::~KSHttpResponse() { abandonReply(); }

void KSHttpResponse::abandonReply() {
  if (!m_reply) return;
  m_reply->disconnect(this);
  m_reply->abort();
  m_reply->deleteLater();
  m_reply = nullptr;
}

void KSHttpResponse::start(QNetworkAccessManager* network) {
  const QUrl url(m_url);
  // Qt Network would also read file:, qrc: and data: URLs.
  if (!isWebUrl(url)) {
    logFailure(QStringLiteral("only http and https are downloaded: ") + m_url);
    finishLater(false);
    return;
  }
  if (m_useCache && answerFromCache()) return;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  m_reply = network->get(request);
  connect(m_reply, &QNetworkReply::readyRead, this, &KSHttpResponse::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &KSHttpResponse::onReplyFinished);
}

bool KSHttpResponse::answerFromCache() {
  QFile file(m_cacheFile);
  if (!file.open(QIODevice::ReadOnly) || file.size() > m_maxBytes) return false;
  m_data = file.readAll();
  QMetaObject::invokeMethod(this, [this] {
    emit readyToRead();
    finish(true);
  }, Qt::QueuedConnection);
  return true;
}

void KSHttpResponse::onReadyRead() {
  if (!m_reply) return;
  const QByteArray piece = m_reply->readAll();
  if (piece.isEmpty()) return;
  if (m_data.size() + piece.size() > m_maxBytes) {
    logFailure(QStringLiteral("%1 is larger than %2 bytes").arg(m_url).arg(m_maxBytes));
    abandonReply();
    m_data.clear();
    finishLater(false);
    return;
  }
  m_data += piece;
  emit readyToRead();
}

void KSHttpResponse::onReplyFinished() {
  if (!m_reply) return;
  onReadyRead();  // what is left in the reply
  QNetworkReply* reply = m_reply;
  if (reply == nullptr) return;  // the last bytes broke the bound
  m_reply = nullptr;
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    logFailure(QStringLiteral("download of %1 failed: %2").arg(m_url, reply->errorString()));
    m_data.clear();
    finish(false);
    return;
  }
  if (!m_cacheFile.isEmpty()) {
    QSaveFile file(m_cacheFile);
    QDir().mkpath(QFileInfo(m_cacheFile).path());
    if (!file.open(QIODevice::WriteOnly) || file.write(m_data) != m_data.size() || !file.commit()) {
      logFailure(QStringLiteral("cannot write the cache file ") + m_cacheFile);
      m_cacheFile.clear();
    }
  }
  finish(true);
}

void KSHttpResponse::finishLater(bool ok) {
  QMetaObject::invokeMethod(this, [this, ok] { finish(ok); }, Qt::QueuedConnection);
}

void KSHttpResponse::finish(bool ok) {
  if (m_finished) return;
  m_finished = true;
  if (!ok) m_cacheFile.clear();
  emit finished(ok);
}
