/*
 * Script updater: each public call goes through run, which refuses a second task while one is live
 * and any target outside the add-ons root, the user folder or the add-on's own folder. It then
 * builds a KSUpdateTaskQTWarper that downloads, optionally checks an MD5, and stores or unpacks.
 * The task's completion and error signals arrive queued, are matched by task id and end in finish,
 * which drops the task and emits completed; queryStatus reads progress in the meantime.
 */
#include "scriptproxy/KsUpdaterScriptObjectProxy.h"

#include "KsAddonLog.h"
#include "addonmanager/KsAddonHelper.h"
#include "scriptproxy/KsConfinedPath.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/KSHttpManager.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

namespace {

// The updater's downloads to disk count against the one bound of the process's HTTP downloads and
// their cache, whichever add-on started them.
class SharedDiskBudget : public IKSDownloadBudget {
 public:
  // With the manager gone, reserve refuses every download and release does nothing.
  bool reserve(qint64 bytes) override { return m_manager && m_manager->reserveDownload(bytes); }
  void release(qint64 bytes) override {
    if (m_manager) m_manager->releaseDownload(bytes);
  }

 private:
  QPointer<KSHttpManager> m_manager { KSHttpManager::instance() };
};

}  // namespace

KsUpdaterScriptObjectProxy::KsUpdaterScriptObjectProxy(const QString& addonFolder, QObject* parent)
    : QObject(parent), m_addonFolder(addonFolder) {}

KsUpdaterScriptObjectProxy::~KsUpdaterScriptObjectProxy() = default;

void KsUpdaterScriptObjectProxy::downloadFile(const QString& url, const QString& filePath) {
  run(url, kCheckKindNone, QString(), kInstallKindStoreFile, filePath, Target::File);
}

void KsUpdaterScriptObjectProxy::downloadFileWithVerifyMD5(const QString& url, const QString& md5,
                                                           const QString& filePath) {
  run(url, kCheckKindMd5, md5, kInstallKindStoreFile, filePath, Target::File);
}

void KsUpdaterScriptObjectProxy::download7ZWithUnpack(const QString& url, const QString& md5,
                                                      const QString& unpackPath) {
  run(url, kCheckKindMd5, md5, kInstallKindUnpack7z, unpackPath, Target::Folder);
}

void KsUpdaterScriptObjectProxy::downloadAddon(const QString& url, const QString& md5, const QString& installPath) {
  // Only downloadAddon passes withRuntime, which adds the runtime copy commands for its install
  // folder.
  run(url, kCheckKindMd5, md5, kInstallKindUnpack7z, installPath, Target::Folder, true);
}

QString KsUpdaterScriptObjectProxy::allowedTarget(const QString& path, Target kind) const {
  // Backslashes become slashes before cleaning; a relative result is refused because there is no
  // base folder.
  const QString target = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
  if (!QDir::isAbsolutePath(target)) return {};
  const QStringList allowed {KsAddonHelper::addonsRoot(), DuiApplication::instance()->currentUserPath(), m_addonFolder};
  for (const QString& folder : allowed) {
    if (folder.isEmpty() || !KsConfinedPath::isInside(target, folder)) continue;
    // Folder targets get a trailing slash, so /data/foo becomes /data/foo/; file targets stay as
    // cleaned.
    return kind == Target::Folder && !target.endsWith(QLatin1Char('/')) ? target + QLatin1Char('/') : target;
  }
  return {};
}

void KsUpdaterScriptObjectProxy::run(const QString& url, int checkKind, const QString& md5, int installKind,
                                     const QString& path, Target kind, bool withRuntime) {
  if (m_task) {
    ADDON_LOG(1, QStringLiteral("updater busy, ignored: ") + url);
    return;
  }
  const QString target = allowedTarget(path, kind);
  if (target.isEmpty()) {
    ADDON_LOG(1, QStringLiteral("updater target refused, not inside the add-ons, user or add-on folder: ") + path);
    // Queued like the task's own signals, so a refusal reaches the script after run returns, just
    // as a failed download would.
    QMetaObject::invokeMethod(this, [this] { emit completed(false); }, Qt::QueuedConnection);
    return;
  }
  m_task = std::make_unique<KSUpdateTaskQTWarper>(
      KSUpdateTaskQTWarper::httpDownload(url, checkKind, md5),
      KSUpdateTaskQTWarper::install(installKind, target, withRuntime ? KsAddonHelper::runtimeCopyCommands(target) : QString()));
  // Each task gets its own budget object, all drawing on the manager's shared bound.
  m_task->setDownloadBudget(std::make_shared<SharedDiskBudget>());
  // With queued connections a signal can arrive after its task was replaced or dropped; the id
  // checks in the slots catch that.
  connect(m_task.get(), &KSUpdateTaskQTWarper::sigComplete, this, &KsUpdaterScriptObjectProxy::on_download_completed,
          Qt::QueuedConnection);
  connect(m_task.get(), &KSUpdateTaskQTWarper::sigError, this, &KsUpdaterScriptObjectProxy::on_download_errored,
          Qt::QueuedConnection);
  m_task->start();
}

QVariant KsUpdaterScriptObjectProxy::queryStatus() {
  UPDATE_TASK_STAGE stage = UPDATE_TASK_STAGE_NONE;
  UPDATE_TASK_ERROR error = UPDATE_TASK_ERROR_NONE;
  qint64 downloaded = 0;
  qint64 total = 0;
  // Without a task, or when the query fails, only success false is returned.
  if (!m_task || !m_task->query(stage, error, downloaded, total)) return QVariantMap {{QStringLiteral("success"), false}};
  return QVariantMap {{QStringLiteral("success"), true},
                      {QStringLiteral("stage"), static_cast<int>(stage)},
                      {QStringLiteral("err"), static_cast<int>(error)},
                      {QStringLiteral("downloaded"), downloaded},
                      {QStringLiteral("length"), total}};
}

void KsUpdaterScriptObjectProxy::on_download_completed(UPDATE_TASK_STAGE stage, TASKID id) {
  ADDON_LOG(1, QStringLiteral(" stage:%1 id:%2").arg(stage).arg(id));
  if (!m_task || m_task->taskId() != id) return;  // a task that is already gone
  // Completion of the other stages is only logged; completed fires at the finished stage.
  if (stage == UPDATE_TASK_STAGE_FINISHED) finish(true);
}

void KsUpdaterScriptObjectProxy::on_download_errored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR err, TASKID id) {
  ADDON_LOG(1, QStringLiteral(" stage:%1 error:%2 id:%3").arg(stage).arg(err).arg(id));
  if (!m_task || m_task->taskId() != id) return;
  finish(false);
}

void KsUpdaterScriptObjectProxy::finish(bool successed) {
  // The task is moved out before emitting, so a handler that calls run starts a new task instead
  // of being refused as busy; the old task is deleted on return.
  const std::unique_ptr<KSUpdateTaskQTWarper> done = std::move(m_task);
  emit completed(successed);
}
