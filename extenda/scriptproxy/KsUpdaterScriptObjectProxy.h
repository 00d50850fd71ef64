#pragma once
// "Updater": one download-and-install task of the update library at a time: a plain file, a file
// checked against an md5, a 7z unpacked into a folder, or an add-on. Targets must lie inside the
// add-ons root, the user's folder or the add-on's own folder; any other target completes false
// without a request. A download counts in the disk bound of the HTTP downloads and their cache
// while it runs. Made by scripts with new Updater(), owned by the engine; user-interface thread.

#include "addonmanager/KSUpdateTaskQTWarper.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class KsUpdaterScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  explicit KsUpdaterScriptObjectProxy(const QString& addonFolder, QObject* parent = nullptr);
  ~KsUpdaterScriptObjectProxy() override;

  Q_INVOKABLE void downloadFile(const QString& url, const QString& filePath);
  Q_INVOKABLE void downloadFileWithVerifyMD5(const QString& url, const QString& md5, const QString& filePath);
  Q_INVOKABLE void download7ZWithUnpack(const QString& url, const QString& md5, const QString& unpackPath);
  Q_INVOKABLE void downloadAddon(const QString& url, const QString& md5, const QString& installPath);
  Q_INVOKABLE QVariant queryStatus();

 signals:
  void completed(bool successed);

 private slots:
  void on_download_completed(UPDATE_TASK_STAGE stage, TASKID id);
  void on_download_errored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR err, TASKID id);

 private:
  enum class Target { File, Folder };
  // The cleaned target (a folder ends with '/'); empty when it is not inside an allowed folder.
  QString allowedTarget(const QString& path, Target kind) const;
  void run(const QString& url, int checkKind, const QString& md5, int installKind, const QString& path, Target kind,
           bool withRuntime = false);
  // Ends the task: the proxy is idle again before the script hears the result.
  void finish(bool successed);

  QString m_addonFolder;
  std::unique_ptr<KSUpdateTaskQTWarper> m_task;
};
