#pragma once
// Follows the host's channel: merges its add-on requests, chooses a version of each add-on the
// current sub-channel needs, tells whether that version is installed, and prepares download tasks
// that the host starts. Installed add-ons are unpacked into the memory cache on a worker thread,
// then run: their add-on object is made and started, and it is stopped and deleted again when the
// channel no longer needs it. Lives on the user-interface thread; only the download table is
// locked, since the host may read it from its own threads through the notifications.

#include "ExtendaExport.h"
#include "addonmanager/AddonRequests.h"
#include "component/ExtendaInterfaces.h"
#include "component/HostInterfaces.h"
#include "ksupdate/KsUpdateTypes.h"

#include <QObject>
#include <QStringList>

#include <memory>

class KSXmlDocument;
class KsAddon;
class KsAddonUnpackTask;

class EXTENDA_EXPORT KsAddonManager : public QObject {
  Q_OBJECT

 public:
  KsAddonManager(IInnerAddonFilter* filter, comptr<IChannel> channel, QObject* parent);
  ~KsAddonManager() override;

  // Notifications to the host.
  AddonDownloadStartedSignal& addonDownloadStarted();
  AddonDownloadsCanceledSignal& addonDownloadsCanceled();
  AddonLoadedSignal& addonLoaded();
  AddonRemovedSignal& addonRemoved();

  // Requests of the host.
  void addAddons(const PAddAppReq& request);
  bool loadAddonOld(const AddonInfo& info);
  void removeAddons(const PDelAppReq& request);
  void unloadAddonOld(uint addonId, const QString& name, bool flag);
  QString addonExpandInfo(uint addonId) const;
  // The merged catalogue entry (with the version chosen so far); an empty entry when unknown.
  AppInfoPack appInfoPack(uint addonId) const;

  // Channel events.
  void on_switch_subChannel(uint sid);
  void onJoined();
  void onAllUserInfoReady();
  void checkValid();

  // Version choice and the installed test.
  uint suitableVersion(const AppInfoPack& pack);
  static bool calcBestVersion2Use(QList<uint>& local, QList<uint>& compatible, uint& out);
  bool getLocalVersions(const AppInfoPack& pack, QList<uint>& out);
  bool isInstanllFolderOk(const AppInfoPack& pack, uint version);
  bool isMarkFileExist(uint addonId, uint version, const QString& md5);
  static bool isVersionMatch(uint version, const KSXmlDocument& toc);

  // What the current sub-channel needs.
  bool isAdddonNeedLoad(uint addonId);
  QList<uint> _getSidApps(uint sid, bool withParents);
  uint getParentSidOf(uint sid);
  uint currentSubChannel() const;

  // Downloads.
  void downloadAddon(uint addonId, uint version, const QString& url, const QString& md5, const QString& name,
                     bool delayDownload);
  bool isAddonBeenDownloading(uint addonId, uint version) const;
  void notifyCanceledDownloadAddons(uint sid);

  // Running add-ons.
  void runAddon(uint type, const QString& addonId, uint version, const QString& name, const QString& folder,
                bool isBuildIn);
  bool _callAddon(uint type, const QString& addonId, uint version, const QString& name, const QString& folder,
                  bool isBuildIn);
  bool callAddon(uint addonId);
  bool callAddon(uint type, const QString& addonId, uint version, const QString& name, const QString& folder,
                 bool isBuildIn);
  bool startAddon(uint addonId);
  bool stopAddon(uint addonId);
  bool isAddonLoaded(uint addonId) const;
  bool isAddonUnzipping(uint addonId) const;
  static void addLoaded(uint addonId, KsAddon* addon);

  // Removing add-ons.
  bool removeAddonById(uint addonId);
  void _removeAddon(KsAddon* addon);
  // Stops and deletes every loaded add-on (no addonRemoved), forgets every unpack, run and
  // download, and empties the resource caches.
  void close();

  static constexpr uint kNoVersion = 0xFFFFFFFFu;

 signals:
  void preCacheAddon(quint32 addonId, quint32 version, bool isBuildIn);

 private slots:
  void on_download_completed(UPDATE_TASK_STAGE stage, TASKID id);
  void on_download_errored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR err, TASKID id);
  void on_prepareAddonCache_completed(quint32 addonId);
  void on_prepareAddonCache_errored(quint32 addonId);

 private:
  friend class KsAddonUnpackTask;

  void _loadAddon(const AppInfoPack& pack);
  void appendUnpackTask(uint addonId, bool isBuildIn, const QString& folder);
  bool passesLanguageGate(uint addonId) const;
  uint currentTag() const;
  bool isLoadedAlready(const QString& addonId) const;  // logs when it is

  struct Private;
  std::unique_ptr<Private> d;
};
