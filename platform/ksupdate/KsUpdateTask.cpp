#include "ksupdate/KsUpdateTask.h"

#include "ksbase/KsLog.h"
#include "ksupdate/KsUpdateInstaller.h"
#include "ksutility/KsCrypto.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#define UPDATE_LOG(text) ksbase::log(1, "Update", __FILE__, __LINE__, (text))

namespace {

bool isMd5Text(const QString& text) {
  static const QRegularExpression md5(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  return md5.match(text).hasMatch();
}

QString toQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

KsUpdateTask::KsUpdateTask(const DOWNLOAD_TASK_PARAMS& download, const INSTALL_TASK_PARAMS& install)
    : m_download(download), m_install(install) {}

KsUpdateTask::~KsUpdateTask() {
  stop();
}

long KsUpdateTask::addRef() { return ++m_refs; }

long KsUpdateTask::release() {
  const long left = --m_refs;
  if (left == 0) {
    // A receiver may drop the last reference from inside one of our own notifications.
    if (m_notifying > 0) {
      deleteLater();
    } else {
      delete this;
    }
  }
  return left;
}

bool KsUpdateTask::queryInterface(const char* interfaceName, void** out) {
  if (out == nullptr) return false;
  if (ksIsSameIID(interfaceName, IUnk_UUID) || ksIsSameIID(interfaceName, IKSUpdateTask_UUID)) {
    *out = static_cast<IKSUpdateTask*>(this);
    addRef();
    return true;
  }
  *out = nullptr;
  return false;
}

void KsUpdateTask::start() {
  if (m_running) return;
  const QUrl url(toQString(m_download.url));
  const QString scheme = url.scheme().toLower();
  const QString md5 = QString::fromStdString(m_download.md5);
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    fail(UPDATE_TASK_ERROR_PARAMS, QStringLiteral("only http and https downloads are taken: ") + url.toString());
    return;
  }
  const bool knownCheck = m_download.checkKind == kCheckKindNone || (m_download.checkKind == kCheckKindMd5 && isMd5Text(md5));
  const bool knownInstall = m_install.kind == kInstallKindUnpack7z || m_install.kind == kInstallKindStoreFile;
  // A package without a digest would get a mark file that vouches for nothing.
  const bool markable = m_install.kind != kInstallKindUnpack7z || m_download.checkKind == kCheckKindMd5;
  if (m_download.kind != kDownloadKindHttp || !knownCheck || !knownInstall || !markable) {
    fail(UPDATE_TASK_ERROR_PARAMS, QStringLiteral("unsupported task for ") + url.toString());
    return;
  }
  m_running = true;
  m_error = UPDATE_TASK_ERROR_NONE;
  m_downloaded = 0;
  m_total = 0;
  if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  m_reply = m_network->get(request);
  connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    m_downloaded = received;
    m_total = total;
  });
  connect(m_reply, &QNetworkReply::finished, this, &KsUpdateTask::onReplyFinished);
  reachStage(UPDATE_TASK_STAGE_DOWNLOADING);
}

void KsUpdateTask::stop() {
  if (m_reply) {
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
  }
  joinInstaller();
  m_running = false;
}

void KsUpdateTask::joinInstaller() {
  if (m_installer.joinable()) m_installer.join();
}

void KsUpdateTask::onReplyFinished() {
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  if (reply == nullptr) return;
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    fail(UPDATE_TASK_ERROR_NETWORK, QStringLiteral("download failed: ") + reply->errorString());
    return;
  }
  const QByteArray body = reply->readAll();
  m_downloaded = body.size();
  m_total = body.size();
  const QString md5 = QString::fromStdString(m_download.md5);
  if (m_download.checkKind == kCheckKindMd5 &&
      KsUtility::crypto::md5(body).toHex().compare(md5.toLatin1(), Qt::CaseInsensitive) != 0) {
    fail(UPDATE_TASK_ERROR_CHECK, QStringLiteral("md5 mismatch for ") + reply->url().toString());
    return;
  }
  if (!reachStage(UPDATE_TASK_STAGE_DOWNLOADED)) return;  // stopped or dropped by a receiver
  m_stage = UPDATE_TASK_STAGE_INSTALLING;
  joinInstaller();
  const QPointer<KsUpdateTask> self(this);
  m_installer = std::thread([self, body, kind = m_install.kind, target = toQString(m_install.path), md5,
                             commands = toQString(m_install.commands), task = this] {
    QString why;
    const bool ok = kind == kInstallKindStoreFile ? KsUpdateInstaller::storeFile(body, target, &why)
                                                  : KsUpdateInstaller(target, md5, commands).install(body, &why);
    // The destructor joins this thread, so the task is alive until the call is queued.
    QMetaObject::invokeMethod(task, [self, ok, why] {
      if (self) self->onInstalled(ok, why);
    }, Qt::QueuedConnection);
  });
}

void KsUpdateTask::onInstalled(bool ok, const QString& why) {
  joinInstaller();
  if (!ok) {
    fail(UPDATE_TASK_ERROR_INSTALL, QStringLiteral("install failed: ") + why);
    return;
  }
  m_running = false;
  reachStage(UPDATE_TASK_STAGE_FINISHED);
}

bool KsUpdateTask::reachStage(UPDATE_TASK_STAGE stage) {
  m_stage = stage;
  ++m_notifying;
  addRef();
  m_completed(stage);
  const bool wanted = release() > 0;
  --m_notifying;
  return wanted && m_running;
}

void KsUpdateTask::fail(UPDATE_TASK_ERROR error, const QString& why) {
  UPDATE_LOG(why);
  m_running = false;
  m_error = error;
  ++m_notifying;
  addRef();
  m_errored(stage(), error);
  release();
  --m_notifying;
}

extern "C" IKSUpdateTask* createUpdateTask(const DOWNLOAD_TASK_PARAMS* download, const INSTALL_TASK_PARAMS* install) {
  if (download == nullptr || install == nullptr) return nullptr;
  auto* task = new KsUpdateTask(*download, *install);
  task->addRef();
  return task;
}
