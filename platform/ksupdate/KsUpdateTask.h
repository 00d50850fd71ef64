#pragma once
// One download task of the update library: fetches a URL over http or https into a file beside the
// target (never whole in memory, bounded in size and in time without data), checks the MD5 it was
// given, and installs the download (see KsUpdateInstaller) on a worker thread. A caller may have
// the download count in a disk budget it shares with other downloads (IKSUpdateTaskBudget): a
// download that finds no room there fails. Lives on the thread that made it, which must run a Qt
// event loop; every notification comes on that thread.

#include "ksupdate/KsUpdateTypes.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class KsUpdateTask : public QObject, public IKSUpdateTask, public IKSUpdateTaskBudget {
  Q_OBJECT

 public:
  KsUpdateTask(const DOWNLOAD_TASK_PARAMS& download, const INSTALL_TASK_PARAMS& install);
  ~KsUpdateTask() override;

  long addRef() override;
  long release() override;
  bool queryInterface(const char* interfaceName, void** out) override;
  int reserved() override { return 0; }

  void start() override;
  void stop() override;
  UPDATE_TASK_STAGE stage() override { return static_cast<UPDATE_TASK_STAGE>(m_stage.loadAcquire()); }
  UPDATE_TASK_ERROR error() override { return static_cast<UPDATE_TASK_ERROR>(m_error.loadAcquire()); }
  qint64 downloadedBytes() override { return m_downloaded.loadAcquire(); }
  qint64 totalBytes() override { return m_total.loadAcquire(); }
  sigslot::signal<UPDATE_TASK_STAGE>& completed() override { return m_completed; }
  sigslot::signal<UPDATE_TASK_STAGE, UPDATE_TASK_ERROR>& errored() override { return m_errored; }
  sigslot::signal<IKSUpdateTask*>& taskCreated() override { return m_taskCreated; }

  void setDownloadBudget(std::shared_ptr<IKSDownloadBudget> budget) override { m_budget = std::move(budget); }

 private:
  bool openDownloadFile();
  void removeDownloadFile();
  void releaseBudget();
  void onMetaData();
  void onReadyRead();
  void abortDownload(const QString& why);
  void onReplyFinished();
  static bool hasMd5(const QString& file, const QString& md5);
  static bool installFile(const QString& archive, const QString& target, const QString& md5, const QString& commands,
                          QString* why);
  // Queued by the installer thread as it ends; reads its outcome once the thread is joined.
  Q_INVOKABLE void onInstallerDone();
  void onInstalled(bool ok, const QString& why);
  bool reachStage(UPDATE_TASK_STAGE stage);  // false when the task is no longer wanted
  void fail(UPDATE_TASK_ERROR error, const QString& why);
  void joinInstaller();

  DOWNLOAD_TASK_PARAMS m_download;
  INSTALL_TASK_PARAMS m_install;
  QAtomicInteger<long> m_refs { 0 };
  QAtomicInteger<int> m_stage { UPDATE_TASK_STAGE_NONE };
  QAtomicInteger<int> m_error { UPDATE_TASK_ERROR_NONE };
  QAtomicInteger<qint64> m_downloaded { 0 };
  QAtomicInteger<qint64> m_total { 0 };
  std::unique_ptr<QNetworkAccessManager> m_network;
  QPointer<QNetworkReply> m_reply;
  std::unique_ptr<QFile> m_file;     // the download, beside the target; the installer removes it
  std::unique_ptr<QTimer> m_silence;  // fails a download that receives nothing for a while
  qint64 m_limit { 0 };               // the most bytes this download may take
  std::shared_ptr<IKSDownloadBudget> m_budget;  // the disk it shares with the caller's other downloads
  qint64 m_reserved { 0 };                      // what the download holds of it
  std::thread m_installer;
  bool m_installedOk { false };  // the installer thread's outcome, written by it alone
  QString m_installWhy;
  bool m_running { false };
  int m_notifying { 0 };
  sigslot::signal<UPDATE_TASK_STAGE> m_completed;
  sigslot::signal<UPDATE_TASK_STAGE, UPDATE_TASK_ERROR> m_errored;
  sigslot::signal<IKSUpdateTask*> m_taskCreated;
};
