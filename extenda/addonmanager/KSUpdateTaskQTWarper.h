#pragma once
// A Qt face for one task of the update library, so that its completion and errors can reach the
// add-on manager through queued connections. The update library is loaded once per process by its
// full path beside this library (or in ../lib beside a program that holds this code), never through
// the library search path. Lives on the user-interface thread.

#include "ksupdate/KsUpdateTypes.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

Q_DECLARE_METATYPE(UPDATE_TASK_STAGE)
Q_DECLARE_METATYPE(UPDATE_TASK_ERROR)

class KSUpdateTaskQTWarper : public QObject, public sigslot::has_slots {
  Q_OBJECT

 public:
  KSUpdateTaskQTWarper(const DOWNLOAD_TASK_PARAMS& download, const INSTALL_TASK_PARAMS& install,
                       QObject* parent = nullptr);
  ~KSUpdateTaskQTWarper() override;

  TASKID taskId() const { return m_taskId; }
  const DOWNLOAD_TASK_PARAMS& downloadParams() const { return m_download; }
  const INSTALL_TASK_PARAMS& installParams() const { return m_install; }

  // The disk budget the task's download counts in (none by default); set before start.
  void setDownloadBudget(std::shared_ptr<IKSDownloadBudget> budget) { m_budget = std::move(budget); }

  void start();
  // False without a task; a downloaded count never goes back.
  bool query(UPDATE_TASK_STAGE& stage, UPDATE_TASK_ERROR& error, qint64& downloaded, qint64& total);

  // The full path the update library is loaded from.
  static QString updateLibraryPath();

  // The record of an http download; checkKind kCheckKindMd5 checks it against the md5.
  static DOWNLOAD_TASK_PARAMS httpDownload(const QString& url, int checkKind, const QString& md5);
  static INSTALL_TASK_PARAMS install(int kind, const QString& path, const QString& commands = QString());

 signals:
  void sigComplete(UPDATE_TASK_STAGE stage, TASKID id);
  void sigError(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error, TASKID id);
  void sigTaskCreated();

 private:
  void onTaskCompleted(UPDATE_TASK_STAGE stage);
  void onTaskErrored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error);
  void onTaskCreated(IKSUpdateTask* task);
  void attach(IKSUpdateTask* task);
  void detach();

  TASKID m_taskId;
  bool m_started { false };
  UPDATE_TASK_ERROR m_lastError { UPDATE_TASK_ERROR_NONE };
  qint64 m_maxDownloaded { 0 };
  DOWNLOAD_TASK_PARAMS m_download;
  INSTALL_TASK_PARAMS m_install;
  comptr<IKSUpdateTask> m_task;
  std::shared_ptr<IKSDownloadBudget> m_budget;
};
