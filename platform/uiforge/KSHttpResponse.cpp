#include "uiforge/KSHttpResponse.h"

#include "ksbase/KsLog.h"
#include "ksutility/KsFileExist.h"
#include "uiforge/KSHttpCache.h"
#include "uiforge/KSHttpCacheBudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// What Qt may hold for us between two reads; the download itself goes to a file.
constexpr qint64 kReplyBufferBytes = 1024 * 1024;
// As many hops as Qt follows by default.
constexpr int kMaxRedirects = 50;

void logFailure(const QString& text) { ksbase::log(1, "Dui", __FILE__, __LINE__, text); }

bool isHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

bool isWebUrl(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (isHttps(url) || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

}  // namespace

KSHttpResponse::KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, const Limits& limits,
                               std::shared_ptr<KSHttpCacheBudget> budget, QObject* parent)
    : QObject(parent), m_url(url), m_cacheFile(cacheFile), m_useCache(useCache), m_limits(limits),
      m_budget(std::move(budget)), m_silence(new QTimer(this)) {
  m_silence->setSingleShot(true);
  m_silence->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire a little early
  m_silence->setInterval(m_limits.noDataMs);
  connect(m_silence, &QTimer::timeout, this,
          [this] { fail(QStringLiteral("no byte of %1 came for %2 ms").arg(m_url).arg(m_limits.noDataMs)); });
}

KSHttpResponse::~KSHttpResponse() {
  endTransfer();
  dropBody();
}

bool KSHttpResponse::mayFollowRedirect(const QUrl& from, const QUrl& to) {
  return isWebUrl(to) && (!isHttps(from) || isHttps(to));
}

// Qt ends the reply's transfer; the reply goes later, as this may run inside one of its signals.
void KSHttpResponse::dropReply() {
  if (!m_reply) return;
  // Its connections go with it, on this thread: cut here, often inside one of its own signals, Qt
  // would free them later on whichever thread next touches its connections (its network thread
  // among them), behind locks the thread checker cannot see. What it still signals is not ours.
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  reply->abort();
  reply->deleteLater();
}

// The download is over: its reply and its network go.
void KSHttpResponse::endTransfer() {
  m_silence->stop();
  dropReply();
  if (m_network) m_network->deleteLater();
  m_network = nullptr;
}

// The file goes, and with it what it held of the cache's bound.
void KSHttpResponse::dropBody() {
  m_body.reset();
  m_budget->release(m_reserved);
  m_reserved = 0;
}

QByteArray KSHttpResponse::data() const {
  if (!m_finished || !m_body || !m_body->seek(0)) return {};
  return m_body->read(m_received);
}

void KSHttpResponse::start(QNetworkAccessManager* network) {
  m_network = network;
  const QUrl url(m_url);
  // Qt Network would also read file:, qrc: and data: URLs.
  if (!isWebUrl(url)) {
    logFailure(QStringLiteral("only http and https are downloaded: ") + m_url);
    endTransfer();
    finishLater(false);
    return;
  }
  if (m_useCache && answerFromCache()) {
    endTransfer();
    return;
  }
  m_budget->recount();  // other processes may have changed the cache files since the last count
  if (!openPartialFile()) {
    fail(QStringLiteral("cannot write the download of %1 into %2").arg(m_url, KSHttpCache::partialFolder()));
    return;
  }
  request(url);
}

// Redirects are ours to follow: the request Qt makes for a redirect reads without the bound.
void KSHttpResponse::request(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  m_reply = m_network->get(request);
  // Without a bound Qt reads on as fast as the server sends, however slowly we take the bytes. Qt
  // takes it only once get() has started the request, so it may come too late for a fast server:
  // the download then has its network's thread to itself, and holds no other download.
  m_reply->setReadBufferSize(kReplyBufferBytes);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &KSHttpResponse::onMetaData);
  connect(m_reply, &QNetworkReply::readyRead, this, &KSHttpResponse::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &KSHttpResponse::onReplyFinished);
  m_silence->start();
}

bool KSHttpResponse::answerFromCache() {
  // Anything but a plain file (a pipe, say) could hold the open for ever.
  if (!QFileInfo(m_cacheFile).isFile()) return false;
  auto file = std::make_unique<QFile>(m_cacheFile);
  if (!file->open(QIODevice::ReadOnly) || file->size() > m_limits.maxBytes) return false;
  m_received = file->size();
  m_body = std::move(file);
  QMetaObject::invokeMethod(this, [this] {
    emit readyToRead();
    finish(true);
  }, Qt::QueuedConnection);
  return true;
}

// Where the file system allows, the partial file has no name until it becomes the cache file, so
// that a download cut short by the end of the process leaves nothing behind.
bool KSHttpResponse::openPartialFile() {
  if (!QDir().mkpath(KSHttpCache::partialFolder())) return false;
  auto file = std::make_unique<QTemporaryFile>(KSHttpCache::partialFolder() + QStringLiteral("download-XXXXXX"));
  if (!file->open()) return false;
  m_body = std::move(file);
  return true;
}

bool KSHttpResponse::isCurrentReply(const QObject* sender) const {
  return m_reply && sender == m_reply.data();
}

void KSHttpResponse::onMetaData() {
  if (!isCurrentReply(sender())) return;
  // Set on a redirect (301, 302, 303, 307 or 308 with a location), maybe relative.
  const QUrl redirect = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  if (!redirect.isEmpty()) {
    followRedirect(m_reply->url().resolved(redirect));
    return;
  }
  const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (declared.isValid() && declared.toLongLong() > m_limits.maxBytes) {
    fail(QStringLiteral("%1 declares %2 bytes, more than %3").arg(m_url).arg(declared.toLongLong()).arg(m_limits.maxBytes));
  }
}

void KSHttpResponse::followRedirect(const QUrl& target) {
  if (!mayFollowRedirect(m_reply->url(), target)) {
    fail(QStringLiteral("%1 is redirected to %2, which is not followed").arg(m_url, target.toString()));
    return;
  }
  if (++m_redirects > kMaxRedirects) {
    fail(QStringLiteral("%1 is redirected more than %2 times").arg(m_url).arg(kMaxRedirects));
    return;
  }
  dropReply();
  request(target);
}

void KSHttpResponse::onReadyRead() {
  if (!isCurrentReply(sender())) return;
  bool arrived = false;
  while (m_reply->bytesAvailable() > 0) {
    const QByteArray piece = m_reply->read(qMin(m_reply->bytesAvailable(), kReplyBufferBytes));
    if (piece.isEmpty()) break;
    arrived = true;
    if (m_received + piece.size() > m_limits.maxBytes) {
      fail(QStringLiteral("%1 is larger than %2 bytes").arg(m_url).arg(m_limits.maxBytes));
      return;
    }
    if (!m_budget->reserve(piece.size(), m_limits.maxCacheBytes)) {
      fail(QStringLiteral("%1 would take the cache beyond %2 bytes").arg(m_url).arg(m_limits.maxCacheBytes));
      return;
    }
    m_reserved += piece.size();
    // Flushed at once, so that a named partial file shows the download alive (KSHttpCache::trim).
    QString why;
    if (!KsUtility::ufile::WriteAll(m_body.get(), piece, &why)) {
      fail(QStringLiteral("cannot write the download of %1: %2").arg(m_url, why));
      return;
    }
    m_received += piece.size();
  }
  if (!arrived) return;
  m_silence->start();
  emit readyToRead();
}

void KSHttpResponse::onReplyFinished() {
  if (!isCurrentReply(sender())) return;
  onReadyRead();  // what is left in the reply
  if (!m_reply) return;  // the last bytes broke the bound
  const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString error = m_reply->error() != QNetworkReply::NoError ? m_reply->errorString() : QString();
  endTransfer();
  if (!error.isEmpty() || status < 200 || status >= 300) {
    const QString why = error.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : error;
    fail(QStringLiteral("download of %1 failed: %2").arg(m_url, why));
    return;
  }
  if (!m_cacheFile.isEmpty() && !keepAsCacheFile()) {
    logFailure(QStringLiteral("cannot write the cache file ") + m_cacheFile);
    m_cacheFile.clear();
  }
  finish(true);
}

// The whole partial file becomes the cache file in one step, replacing an older one, so that no
// reader ever sees half of it; the response reads on through the file it has open.
bool KSHttpResponse::keepAsCacheFile() {
  auto* partial = qobject_cast<QTemporaryFile*>(m_body.get());
  if (partial == nullptr || !QDir().mkpath(QFileInfo(m_cacheFile).path())) return false;
  if (std::rename(QFile::encodeName(partial->fileName()).constData(), QFile::encodeName(m_cacheFile).constData()) != 0) {
    return false;
  }
  partial->setAutoRemove(false);  // its name is the cache file's now
  m_budget->keep(m_reserved, m_cacheFile, m_limits.maxCacheBytes);
  m_reserved = 0;
  return true;
}

// Ends the download as failed: the reply and the partial file go.
void KSHttpResponse::fail(const QString& why) {
  logFailure(why);
  endTransfer();
  dropBody();
  m_received = 0;
  m_cacheFile.clear();
  // A receiver may delete the response from its finished(); never inside a handler of ours.
  finishLater(false);
}

void KSHttpResponse::finishLater(bool ok) {
  QMetaObject::invokeMethod(this, [this, ok] { finish(ok); }, Qt::QueuedConnection);
}

void KSHttpResponse::finish(bool ok) {
  if (m_finished) return;
  m_finished = true;
  m_silence->stop();
  if (!ok) {
    dropBody();
    m_cacheFile.clear();
  }
  emit finished(ok);
}
