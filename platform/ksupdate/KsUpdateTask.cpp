/*
 * Runs one update task from the request to the install. start checks the parameters, opens a
 * uniquely named download file beside the target and sends a GET; onReadyRead streams the reply
 * into that file, bounded by a size limit, an optional shared disk budget and a no-data timer.
 * onReplyFinished takes the last bytes, checks the HTTP status and the MD5, and reports the
 * downloaded stage. It then hands the file to a worker thread that stores or unpacks it. That
 * thread queues onInstallerDone back onto the task's thread, which joins it and reports the end.
 * Every failure goes through fail, and reference counting lets a receiver drop the task from
 * inside a notification.
 */
#include "ksupdate/KsUpdateTask.h"

#include "ksbase/KsLog.h"
#include "ksupdate/KsUpdateInstaller.h"
#include "ksutility/KsCrypto.h"
#include "ksutility/KsFileExist.h"
#include "exportguard/ExportGuard.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <exception>

// Each logged line carries the file and line of the call that logged it.
#define UPDATE_LOG(text) ksbase::log(1, "Update", __FILE__, __LINE__, (text))

namespace {

// A server that sends no byte for this long has failed the download.
constexpr int kNoDataTimeoutMs = 30 * 1000;
// A larger download fails, whatever the server declares.
constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;
// What Qt may hold for us between two reads; the download itself goes to a file.
constexpr qint64 kReplyBufferBytes = 1024 * 1024;

// Shared by every task in the process and taken atomically, so two tasks, even on different
// threads, never get the same download file name; a relaxed increment is enough because only
// distinctness matters.
QAtomicInteger<quint32> g_downloadCounter;

// Tests shorten the waits and bounds through these variables; any other value keeps the default.
qint64 settingFromEnvironment(const char* name, qint64 fallback) {
  bool ok = false;
  const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
  // An unset, non-numeric, zero or negative value gives the fallback: "300" gives 300, while "-5"
  // or "abc" gives the default.
  return ok && value > 0 ? value : fallback;
}

bool isMd5Text(const QString& text) {
  // Compiled once; the anchors demand exactly 32 hexadecimal digits, in either case, so a text
  // such as "../../etc" or an empty text is refused.
  static const QRegularExpression md5(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  return md5.match(text).hasMatch();
}

QString toQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// The reference count starts at 0; createUpdateTask adds the one the caller owns.
KsUpdateTask::KsUpdateTask(const DOWNLOAD_TASK_PARAMS& download, const INSTALL_TASK_PARAMS& install)
    : m_download(download), m_install(install) {}

KsUpdateTask::~KsUpdateTask() {
  // Aborts any reply, waits for an install in progress, removes the partial file and returns the
  // budget, so none of them outlives the task.
  stop();
}

long KsUpdateTask::addRef() { return ++m_refs; }

long KsUpdateTask::release() {
  const long left = --m_refs;
  // When the count reaches zero the task deletes itself, at once or later.
  if (left == 0) {
    // A receiver may drop the last reference from inside one of our own notifications.
    if (m_notifying > 0) {
      // Deleting now would free the object while reachStage or fail is still on the stack and
      // about to touch m_notifying; the event loop deletes it once they have returned.
      deleteLater();
    } else {
      delete this;
    }
  }
  return left;
}

bool KsUpdateTask::queryInterface(const char* interfaceName, void** out) {
  if (out == nullptr) return false;
  // Both names give the same interface pointer; each success adds a reference that the caller must
  // release.
  if (ksIsSameIID(interfaceName, IUnk_UUID) || ksIsSameIID(interfaceName, IKSUpdateTask_UUID)) {
    *out = static_cast<IKSUpdateTask*>(this);
    addRef();
    return true;
  }
  if (ksIsSameIID(interfaceName, IKSUpdateTaskBudget_UUID)) {
    *out = static_cast<IKSUpdateTaskBudget*>(this);
    addRef();
    return true;
  }
  *out = nullptr;
  // An unknown name clears the output, so the caller never sees a stale pointer.
  return false;
}

void KsUpdateTask::start() {
  // Ignored while a download or install runs; after a failure or a finish m_running is false, and
  // start begins anew.
  if (m_running) return;
  const QUrl url(toQString(m_download.url));
  const QString scheme = url.scheme().toLower();
  const QString md5 = QString::fromStdString(m_download.md5);
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    fail(UPDATE_TASK_ERROR_PARAMS, QStringLiteral("only http and https downloads are taken: ") + url.toString());
    return;
  }
  // With no check the md5 text is not looked at; with an MD5 check it must be well formed.
  const bool knownCheck = m_download.checkKind == kCheckKindNone || (m_download.checkKind == kCheckKindMd5 && isMd5Text(md5));
  const bool knownInstall = m_install.kind == kInstallKindUnpack7z || m_install.kind == kInstallKindStoreFile;
  // A package without a digest would get a mark file that vouches for nothing.
  const bool markable = m_install.kind != kInstallKindUnpack7z || m_download.checkKind == kCheckKindMd5;
  if (m_download.kind != kDownloadKindHttp || !knownCheck || !knownInstall || !markable) {
    fail(UPDATE_TASK_ERROR_PARAMS, QStringLiteral("unsupported task for ") + url.toString());
    return;
  }
  // The file is opened before the request, so a target that cannot be written fails without any
  // network traffic.
  if (!openDownloadFile()) {
    fail(UPDATE_TASK_ERROR_INSTALL, QStringLiteral("cannot write the download beside ") + toQString(m_install.path));
    return;
  }
  // These counters are reset so that a restart reports from zero and clears any earlier error.
  m_running = true;
  m_error = UPDATE_TASK_ERROR_NONE;
  m_downloaded = 0;
  m_total = 0;
  // The starting bound; onMetaData may lower it to the declared length.
  m_limit = settingFromEnvironment("KSUPDATE_TEST_MAX_DOWNLOAD_BYTES", kMaxDownloadBytes);
  // Made once and reused by later starts.
  if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  // Redirects are followed, but never from https to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  m_reply = m_network->get(request);
  // Caps what Qt holds between reads; once the buffer is full, Qt stops reading the socket until
  // onReadyRead drains it.
  m_reply->setReadBufferSize(kReplyBufferBytes);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &KsUpdateTask::onMetaData);
  connect(m_reply, &QNetworkReply::readyRead, this, &KsUpdateTask::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &KsUpdateTask::onReplyFinished);
  // The timer is made only once; its handler reads the interval, so the message shows the value
  // actually in use.
  if (!m_silence) {
    m_silence = std::make_unique<QTimer>();
    m_silence->setSingleShot(true);
    m_silence->setTimerType(Qt::PreciseTimer);
    connect(m_silence.get(), &QTimer::timeout, this, [this] {
      abortDownload(QStringLiteral("no data for ") + QString::number(m_silence->interval()) + QStringLiteral(" ms"));
    });
  }
  // onReadyRead's start() without an argument reuses this interval on every chunk.
  m_silence->start(static_cast<int>(settingFromEnvironment("KSUPDATE_TEST_NO_DATA_MS", kNoDataTimeoutMs)));
  reachStage(UPDATE_TASK_STAGE_DOWNLOADING);
}

bool KsUpdateTask::openDownloadFile() {
  const QString target = toQString(m_install.path);
  // Trailing slashes are cut, so the unpack target "/a/20001/v3/" gives
  // "/a/20001/v3.download-<pid>-<n>" in "/a/20001", the folder that holds the target.
  QString base = target;
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  // A relative path is refused; mkpath also succeeds for a parent folder that already exists.
  if (!QFileInfo(base).isAbsolute() || !QDir().mkpath(QFileInfo(base).path())) return false;
  m_file = std::make_unique<QFile>(QStringLiteral("%1.download-%2-%3")
                                       .arg(base)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(g_downloadCounter.fetchAndAddRelaxed(1)));
  // Truncate gives an empty file even if one of that name was left behind.
  if (m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
  // With no file held, removeDownloadFile has nothing to remove.
  m_file.reset();
  return false;
}

void KsUpdateTask::removeDownloadFile() {
  // The budget goes back even when no file is held; a second call does nothing more.
  releaseBudget();
  if (!m_file) return;
  m_file->close();
  m_file->remove();
  m_file.reset();
}

void KsUpdateTask::releaseBudget() {
  // Returns exactly what was reserved, then zeroes the count so nothing is released twice.
  if (m_budget && m_reserved > 0) m_budget->release(m_reserved);
  m_reserved = 0;
}

void KsUpdateTask::onMetaData() {
  if (!m_reply) return;
  const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
  // Without a Content-Length the bound stays at the maximum and the total stays 0.
  if (!declared.isValid()) return;
  const qint64 length = declared.toLongLong();
  // Set before the check, so totalBytes shows the declared size even when the download is refused.
  m_total = length;
  if (length > m_limit) {
    abortDownload(QStringLiteral("declared size %1 is above the limit of %2 bytes").arg(length).arg(m_limit));
    return;
  }
  // With a 1 MiB bound, a declared 1048577 aborts here before any body arrives, while a declared
  // 1000 lowers the bound to 1000 for onReadyRead.
  m_limit = length;
}

void KsUpdateTask::onReadyRead() {
  if (!m_reply || !m_file) return;
  // Any data at all restarts the no-data timer.
  m_silence->start();
  for (;;) {
    const QByteArray chunk = m_reply->read(kReplyBufferBytes);
    if (chunk.isEmpty()) return;
    // Checked before writing: with a bound of 1000, 900 bytes written and a 200-byte chunk, 1100 >
    // 1000 aborts and nothing of that chunk reaches the file.
    if (m_downloaded + chunk.size() > m_limit) {
      abortDownload(QStringLiteral("more than %1 bytes").arg(m_limit));
      return;
    }
    if (m_budget) {
      // Each chunk is reserved before it is written, and m_reserved keeps the running sum for
      // releaseBudget.
      if (!m_budget->reserve(chunk.size())) {
        abortDownload(QStringLiteral("no room for %1 more bytes beside the other downloads").arg(chunk.size()));
        return;
      }
      m_reserved += chunk.size();
    }
    QString why;
    if (!KsUtility::ufile::WriteAll(m_file.get(), chunk, &why)) {
      abortDownload(QStringLiteral("cannot write %1: %2").arg(m_file->fileName(), why));
      return;
    }
    // Counted only after a successful write, so downloadedBytes never includes bytes that did not
    // reach the file.
    m_downloaded += chunk.size();
  }
}

// Ends the download as a network failure: the reply goes, and so does the partial file.
void KsUpdateTask::abortDownload(const QString& why) {
  if (m_reply) {
    // Disconnecting first keeps the finished signal that abort() emits from reaching
    // onReplyFinished; the cleared m_reply also tells onReplyFinished that a bound was broken.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  m_silence->stop();
  removeDownloadFile();
  // Reported as a network error at the downloading stage, which covers the timeout, the size
  // bounds, the budget and write failures.
  fail(UPDATE_TASK_ERROR_NETWORK, QStringLiteral("download failed: ") + why);
}

// Tears down like abortDownload, but sends no notification.
void KsUpdateTask::stop() {
  if (m_reply) {
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  if (m_silence) m_silence->stop();
  // Blocks until a running install has finished, so a stop during the install waits for it.
  joinInstaller();
  removeDownloadFile();
  m_running = false;
}

void KsUpdateTask::joinInstaller() {
  // The joinable check makes repeated calls and a thread that was never started harmless.
  if (m_installer.joinable()) m_installer.join();
}

void KsUpdateTask::onReplyFinished() {
  // A null reply means abortDownload or stop has already dealt with this reply.
  if (m_reply == nullptr) return;
  onReadyRead();  // what is left in the reply
  QNetworkReply* reply = m_reply;
  // The drain above may have broken a bound, in which case abortDownload has already reported the
  // failure.
  if (reply == nullptr) return;  // the last bytes broke a bound
  m_reply = nullptr;
  m_silence->stop();
  // Deleted later, so the reply stays readable for the rest of this method.
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A missing status reads as 0 and fails just as 404 or 500 do.
  if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    removeDownloadFile();
    fail(UPDATE_TASK_ERROR_NETWORK, QStringLiteral("download failed: ") + reply->errorString());
    return;
  }
  // From here on the total is what was written, not what was declared.
  m_total = m_downloaded.loadAcquire();
  // Closing flushes the file before it is hashed.
  m_file->close();
  const QString md5 = QString::fromStdString(m_download.md5);
  // Only the MD5 kind is checked; an unchecked download can only be stored, since start refuses an
  // unpack without a digest.
  if (m_download.checkKind == kCheckKindMd5 && !hasMd5(m_file->fileName(), md5)) {
    removeDownloadFile();
    fail(UPDATE_TASK_ERROR_CHECK, QStringLiteral("md5 mismatch for ") + reply->url().toString());
    return;
  }
  // False when a receiver stopped the task or dropped the last reference. In both cases stop,
  // either directly or from the destructor, removes the file.
  if (!reachStage(UPDATE_TASK_STAGE_DOWNLOADED)) return;  // stopped or dropped by a receiver
  // Set without a notification; the next one is FINISHED or an error.
  m_stage = UPDATE_TASK_STAGE_INSTALLING;
  // Assigning to a std::thread that is still joinable would call std::terminate, so any earlier
  // worker is joined first.
  joinInstaller();
  // The worker gets copies of everything it needs and touches the task only to store its outcome
  // and queue the call.
  m_installer = std::thread([archive = m_file->fileName(), kind = m_install.kind, target = toQString(m_install.path),
                             md5, commands = toQString(m_install.commands), task = this] {
    bool ok = false;
    QString why;
    // Nothing may leave this thread: an exception here would end the host.
    try {
      // Both paths remove the download: storing renames it onto the target, and installFile
      // deletes it after unpacking.
      ok = kind == kInstallKindStoreFile ? KsUpdateInstaller::storeFile(archive, target, &why)
                                         : installFile(archive, target, md5, commands, &why);
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    } catch (...) {
      why = QStringLiteral("unexpected failure");
    }
    // The destructor joins this thread, so the task is alive until the call is queued; a task
    // deleted before the call arrives never gets it. The outcome goes through members read after
    // the join, not through the queued call, so that nothing this thread wrote is read before it.
    task->m_installedOk = ok;
    task->m_installWhy = why;
    // Queued by name, so it needs the Q_INVOKABLE mark and runs on the task's thread when that
    // thread's event loop next turns.
    QMetaObject::invokeMethod(task, "onInstallerDone", Qt::QueuedConnection);
  });
}

void KsUpdateTask::onInstallerDone() {
  // The join orders the worker's writes to m_installedOk and m_installWhy before the reads below.
  joinInstaller();
  onInstalled(m_installedOk, m_installWhy);
}

bool KsUpdateTask::hasMd5(const QString& file, const QString& md5) {
  QFile download(file);
  if (!download.open(QIODevice::ReadOnly)) return false;
  const qint64 size = download.size();
  // The file is mapped, not read; an empty file is hashed as empty data without a mapping.
  const uchar* bytes = size > 0 ? download.map(0, size) : nullptr;
  if (size > 0 && bytes == nullptr) return false;
  const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
  // toHex gives lower case, and the case-insensitive comparison also accepts an upper-case digest
  // in the parameters.
  return KsUtility::crypto::md5(view).toHex().compare(md5.toLatin1(), Qt::CaseInsensitive) == 0;
}

// The archive is read through a mapping of the downloaded file, never copied into memory.
bool KsUpdateTask::installFile(const QString& archive, const QString& target, const QString& md5,
                               const QString& commands, QString* why) {
  QFile download(archive);
  const qint64 size = download.open(QIODevice::ReadOnly) ? download.size() : -1;
  // An unreadable file (size -1) or an empty one (size 0) gives no mapping and fails with "cannot
  // read".
  const uchar* bytes = size > 0 ? download.map(0, size) : nullptr;
  bool ok = false;
  if (bytes == nullptr) {
    *why = QStringLiteral("cannot read ") + archive;
  } else {
    // Uses the installer's default unpacked-size bound.
    KsUpdateInstaller installer(target, md5, commands);
    ok = installer.install(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(size)), why);
  }
  download.close();
  // The download is removed whether the install succeeded or not.
  download.remove();
  return ok;
}

void KsUpdateTask::onInstalled(bool ok, const QString& why) {
  // Already joined when called from onInstallerDone; the second join does nothing.
  joinInstaller();
  m_file.reset();  // the installer removed the file, or made it the target
  // Once the install has ended, the download no longer takes space, so its share of the budget is
  // returned.
  releaseBudget();
  if (!ok) {
    fail(UPDATE_TASK_ERROR_INSTALL, QStringLiteral("install failed: ") + why);
    return;
  }
  m_running = false;
  reachStage(UPDATE_TASK_STAGE_FINISHED);
}

bool KsUpdateTask::reachStage(UPDATE_TASK_STAGE stage) {
  m_stage = stage;
  // The extra reference and the counter keep a receiver that drops the last reference from
  // deleting the task during the call; release then defers the deletion.
  ++m_notifying;
  addRef();
  m_completed(stage);
  const bool wanted = release() > 0;
  --m_notifying;
  // False when the guard was the last reference, or when a receiver called stop during the
  // notification.
  return wanted && m_running;
}

void KsUpdateTask::fail(UPDATE_TASK_ERROR error, const QString& why) {
  UPDATE_LOG(why);
  m_running = false;
  m_error = error;
  ++m_notifying;
  addRef();
  // Reports the stage the task had reached: a timeout gives (DOWNLOADING, NETWORK), while a
  // refused parameter gives (NONE, PARAMS).
  m_errored(stage(), error);
  release();
  --m_notifying;
}

extern "C" IKSUpdateTask* createUpdateTask(const DOWNLOAD_TASK_PARAMS* download,
                                           const INSTALL_TASK_PARAMS* install) noexcept {
  const auto log = [](const std::string& line) { UPDATE_LOG(QString::fromStdString(line)); };
  return ks_export::Guarded("createUpdateTask", static_cast<IKSUpdateTask*>(nullptr), log, [&]() -> IKSUpdateTask* {
    // Null parameters give a null task; otherwise the task starts with one reference, which the
    // caller owns.
    if (download == nullptr || install == nullptr) return nullptr;
    auto* task = new KsUpdateTask(*download, *install);
    task->addRef();
    return task;
  });
}
