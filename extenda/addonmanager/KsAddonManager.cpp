/*
 * Keeps the host's add-on catalogue and its per-sub-channel lists, and on each sub-channel switch
 * decides which add-ons stay, which are unloaded, and which are unpacked from disk or downloaded.
 * addAddons merges the requests and re-runs the switch. _loadAddon picks a version: if its mark
 * file exists, the add-on is queued for unpacking in the shared pending table; otherwise a
 * download starts, and its completion calls _loadAddon again. Once unpacked, an add-on goes
 * through runAddon, the host's filter and _callAddon, which creates it, announces it and starts
 * it. Removal announces the add-on, stops it and releases it. KsAddonTables' pending and loaded
 * tables are shared, and the download table is guarded by a mutex.
 */
#include "addonmanager/KsAddonManager.h"

#include "KsAddonLog.h"
#include "addon/KsAddon.h"
#include "addon/KsAddonShutdown.h"
#include "addonmanager/KSUpdateTaskQTWarper.h"
#include "addonmanager/KsAddonHelper.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "addonmanager/KsAddonTables.h"
#include "addonmanager/KsAddonUnpackTask.h"
#include "component/HostInterfaces.h"
#include "component/KsServiceRoot.h"
#include "ksbase/KsI18n.h"
#include "uiforge/DuiResourceLoader.h"
#include "uiforge/KSXmlDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr uint kBuiltInAddonId = 20;
// Equals the type word kind + sub-kind * 65536 = 1 + 2 * 65536.
constexpr uint kBuiltInTypeWord = 0x20001;  // kind 1, sub-kind 2
// The filter answer that makes runAddon skip a non-built-in add-on.
constexpr int kFilteredOut = 2;
// A limit per version entry of the catalogue; it starts again when addAddons replaces that entry.
constexpr int kMaxDownloadAttempts = 3;

// These add-ons are always downloaded when the host finds it convenient.
const QList<uint> kAlwaysDelayedAddons {20010, 20014, 20015, 20016, 20017, 20018, 20019, 20020, 21000, 20101};

// The add-on id goes in the high 32 bits and the version in the low 32 bits. For example, id 20 at
// version 3 gives 0x0000001400000003.
quint64 downloadKey(uint addonId, uint version) { return (static_cast<quint64>(addonId) << 32) | version; }


// Keeps the order of both lists and skips any id already present, including repeats within more.
void appendUnique(QList<uint>& list, const QList<uint>& more) {
  for (uint id : more) {
    if (!list.contains(id)) list.append(id);
  }
}

QList<uint> withoutDuplicates(const QList<uint>& list) {
  QList<uint> result;
  appendUnique(result, list);
  return result;
}

}  // namespace

struct KsAddonManager::Private {
  struct Download {
    std::unique_ptr<KSUpdateTaskQTWarper> task;
    QString name;
    uint version { 0 };
    uint addonId { 0 };
  };

  IInnerAddonFilter* filter { nullptr };
  comptr<IChannel> channel;
  comptr<IVeyoChannelUserList> userList;
  PAddAppReq request;
  uint currentSid { 0 };

  // The arguments of the last run of each add-on.
  struct RunArgs {
    uint type { 0 };
    uint version { 0 };
    QString name;
    QString folder;
    bool builtIn { false };
  };
  // Holds the arguments of each add-on's last run. They are recorded before the filter is asked,
  // so callAddon(id) can later run an add-on that the filter refused.
  QMap<uint, RunArgs> runBuffer;

  mutable std::mutex downloadsMutex;
  // downloads owns the tasks by task id, and downloadsByKey finds them by add-on and version. The
  // two maps are changed only together under downloadsMutex.
  std::map<TASKID, Download> downloads;
  std::map<quint64, TASKID> downloadsByKey;

  AddonDownloadStartedSignal downloadStarted;
  AddonDownloadsCanceledSignal downloadsCanceled;
  AddonLoadedSignal loaded;
  AddonRemovedSignal removed;

  // Takes a download out of the table; its task is the caller's to delete.
  std::unique_ptr<KSUpdateTaskQTWarper> takeDownload(TASKID id, Download* record) {
    std::lock_guard<std::mutex> lock(downloadsMutex);
    auto found = downloads.find(id);
    if (found == downloads.end()) return nullptr;
    // Erases both index entries under one lock, so the two maps never disagree.
    downloadsByKey.erase(downloadKey(found->second.addonId, found->second.version));
    std::unique_ptr<KSUpdateTaskQTWarper> task = std::move(found->second.task);
    if (record) *record = {nullptr, found->second.name, found->second.version, found->second.addonId};
    downloads.erase(found);
    return task;
  }
};

KsAddonManager::KsAddonManager(IInnerAddonFilter* filter, comptr<IChannel> channel, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
  d->filter = filter;
  d->channel = std::move(channel);
  // The shared resource handler is installed in the loader, and the manager registers with the
  // shutdown list, which the destructor leaves again.
  getResourceLoader()->installResourceHandler(KsAddonResourceHandler::instance());
  KsAddonShutdown::addManager(this);
}

KsAddonManager::~KsAddonManager() {
  KsAddonShutdown::removeManager(this);
  close();
}

AddonDownloadStartedSignal& KsAddonManager::addonDownloadStarted() { return d->downloadStarted; }
AddonDownloadsCanceledSignal& KsAddonManager::addonDownloadsCanceled() { return d->downloadsCanceled; }
AddonLoadedSignal& KsAddonManager::addonLoaded() { return d->loaded; }
AddonRemovedSignal& KsAddonManager::addonRemoved() { return d->removed; }

void KsAddonManager::addAddons(const PAddAppReq& request) {
  for (const SubChannelApps& apps : request.subChannels) {
    auto known = d->request.subChannels.find(apps.subChannelId);
    // A sub-channel seen for the first time is taken whole; a known one gets the new ids appended
    // after its own and takes the new tag. For example, [1,2] merged with [2,3] becomes [1,2,3].
    if (known == d->request.subChannels.end()) {
      d->request.subChannels.insert(apps.subChannelId, apps);
      continue;
    }
    QList<uint> ids = known->addonIds;
    appendUnique(ids, apps.addonIds);
    known->addonIds = withoutDuplicates(ids);
    known->subChannelId = apps.subChannelId;
    known->tag = apps.tag;
  }
  // Catalogue entries are replaced whole, so a repeated id loses its chosenVersion and its counted
  // download attempts.
  for (const AppInfoPack& pack : request.catalogue) d->request.catalogue.insert(pack.id, pack);
  QList<uint> global = d->request.globalIds;
  appendUnique(global, request.globalIds);
  d->request.globalIds = withoutDuplicates(global);
  // Re-runs the switch for the current sub-channel (0 means none yet), so new add-ons load at
  // once.
  if (d->currentSid != 0) on_switch_subChannel(d->currentSid);
}

bool KsAddonManager::loadAddonOld(const AddonInfo& info) {
  ADDON_LOG(1, QStringLiteral("[Add old] addonId:%1,recommendedVersion%2").arg(info.id).arg(info.recommendedVersion));
  AppInfoPack pack;
  pack.id = info.id;
  pack.name = info.name;
  pack.text2 = info.text2;
  pack.recommendedVersion = info.recommendedVersion;
  // An old-style add-on becomes kind 1, sub-kind 0, and is made global, so it is needed in every
  // sub-channel.
  pack.kind = 1;
  pack.subKind = 0;
  pack.flag = info.flag;
  for (const AddonVersionItem& item : info.versions) {
    AppVersionInfo version;
    version.version = item.version;
    version.url = item.url;
    version.md5 = item.md5;
    version.minFrameworkVersion = item.minFrameworkVersion;
    version.maxFrameworkVersion = item.maxFrameworkVersion;
    pack.versions.append(version);
  }
  PAddAppReq request;
  request.catalogue.insert(pack.id, pack);
  request.globalIds.append(pack.id);
  addAddons(request);
  return true;
}

void KsAddonManager::removeAddons(const PDelAppReq& request) {
  ADDON_LOG(1, QStringLiteral("[Remove addon] addons:"));
  ADDON_LOG(1, QStringLiteral("\tsubChannel addons: current sub id:%1").arg(d->currentSid));
  for (const SubChannelApps& removal : request.subChannels) {
    ADDON_LOG(1, QStringLiteral("\t\tsubChannelId:%1").arg(removal.subChannelId));
    auto list = d->request.subChannels.find(removal.subChannelId);
    if (list != d->request.subChannels.end()) {
      for (uint id : removal.addonIds) {
        ADDON_LOG(1, QStringLiteral("\t\t\taddonId:%1").arg(id));
        list->addonIds.removeAll(id);
      }
      // A sub-channel list that becomes empty is dropped from the catalogue.
      if (list->addonIds.isEmpty()) d->request.subChannels.erase(list);
    }
    // Only the current sub-channel's add-ons are unloaded; ids of other sub-channels just leave
    // their lists.
    if (removal.subChannelId == d->currentSid) {
      for (uint id : removal.addonIds) removeAddonById(id);
    }
  }
  ADDON_LOG(1, QStringLiteral("\tglobal addons:"));
  for (uint id : request.globalIds) {
    ADDON_LOG(1, QStringLiteral("\t\taddonId:%1").arg(id));
    // Only ids that are actually global are unloaded here.
    if (d->request.globalIds.contains(id)) {
      d->request.globalIds.removeAll(id);
      removeAddonById(id);
    }
  }
  // Downloads that the remaining lists no longer need are cancelled.
  notifyCanceledDownloadAddons(d->currentSid);
}

// Removes the id from the global list only; the flag is ignored.
void KsAddonManager::unloadAddonOld(uint addonId, const QString& name, bool /*flag*/) {
  ADDON_LOG(1, QStringLiteral("[Remove old] addonId:%1 name:%2").arg(addonId).arg(name));
  PDelAppReq request;
  request.globalIds.append(addonId);
  removeAddons(request);
}

QString KsAddonManager::addonExpandInfo(uint addonId) const {
  const auto pack = d->request.catalogue.constFind(addonId);
  return pack == d->request.catalogue.constEnd() ? QString() : pack->expandInfo;
}

AppInfoPack KsAddonManager::appInfoPack(uint addonId) const { return d->request.catalogue.value(addonId); }

void KsAddonManager::on_switch_subChannel(uint sid) {
  d->currentSid = sid;
  ADDON_LOG(2, QStringLiteral("[Switch Sub channel]: %1").arg(sid));
  // Nothing has been requested, so nothing is unloaded or loaded either. The new sub-channel is
  // still recorded above.
  if (d->request.catalogue.isEmpty() && d->request.globalIds.isEmpty()) {
    ADDON_LOG(1, QStringLiteral("\taddon list empty"));
    return;
  }
  const QList<uint> needed = _getSidApps(sid, true);
  ADDON_LOG(1, QStringLiteral("\taddon count:%1").arg(needed.size()));
  const QList<uint> global = d->request.globalIds;
  const auto stays = [&needed, &global](uint id) { return global.contains(id) || needed.contains(id); };

  QMap<uint, PendingUnpack>& pending = KsAddonTables::pending();
  for (auto it = pending.begin(); it != pending.end();) {
    // Unpacks that are no longer needed are dropped unless built in; their later completion then
    // finds no entry and stops.
    it = stays(it.key()) || it->builtIn ? it + 1 : pending.erase(it);
  }
  // A removal runs script code, which may change the table; walk a copy and look each one up again.
  const QMap<uint, KsAddon*> loaded = KsAddonTables::loaded();
  for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
    // Skips add-ons that stay, that were replaced or removed by earlier removals, and built-ins.
    if (stays(it.key()) || KsAddonTables::loaded().value(it.key()) != it.value() || it.value()->isBuildIn()) continue;
    // Taken out of the table before removal, so code run by the removal no longer finds it.
    KsAddonTables::loaded().remove(it.key());
    _removeAddon(it.value());
  }

  // Loads the sub-channel's add-ons first, then the global ones. _loadAddon skips those already
  // loaded, pending or downloading, so an id in both lists is handled once.
  const auto loadEach = [this](const QList<uint>& ids, const QString& missing) {
    for (uint id : ids) {
      if (!d->request.catalogue.contains(id)) {
        ADDON_LOG(1, missing + QString::number(id));
        continue;
      }
      _loadAddon(d->request.catalogue.value(id));
    }
  };
  loadEach(needed, QStringLiteral("[Switch Sub channel for sub] not addon info id:"));
  loadEach(global, QStringLiteral("[Switch Sub channel for global] not addon info id: "));
  // Downloads not needed in the new sub-channel are cancelled.
  notifyCanceledDownloadAddons(sid);
}

void KsAddonManager::onJoined() {
  const QString program = KsAddonHelper::programPath();
  if (program.isEmpty()) return;
  const QDir addons(program + QStringLiteral("addons"));
  for (const QFileInfo& entry : addons.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString name = entry.fileName();
    bool numeric = false;
    // Only a visible folder whose whole name parses as the decimal number 20 is taken; every other
    // folder is skipped.
    if (name.startsWith(QLatin1Char('.')) || name.toUInt(&numeric, 10) != kBuiltInAddonId || !numeric) continue;
    // Built-in add-ons are pending with version 0 and survive sub-channel switches; they load from
    // the program's folder, not a version folder.
    KsAddonTables::pending().insert(kBuiltInAddonId, PendingUnpack {kBuiltInTypeWord, kBuiltInAddonId, 0, name, true});
    appendUnpackTask(kBuiltInAddonId, true, KsAddonHelper::builtInFolder(kBuiltInAddonId));
  }
}

void KsAddonManager::onAllUserInfoReady() {}

void KsAddonManager::checkValid() {}

uint KsAddonManager::suitableVersion(const AppInfoPack& pack) {
  // A version chosen once is reused until addAddons replaces the catalogue entry.
  if (pack.chosenVersion != 0) return pack.chosenVersion;
  QList<uint> local;
  getLocalVersions(pack, local);
  QList<uint> compatible;
  uint chosen = 0;
  bool found = false;
  for (const AppVersionInfo& version : pack.versions) {
    // Versions whose framework range does not include kFrameworkVersion (10100) are never chosen.
    if (version.minFrameworkVersion > kFrameworkVersion || version.maxFrameworkVersion < kFrameworkVersion) continue;
    // A compatible recommended version wins at once; otherwise the choice goes to
    // calcBestVersion2Use over the compatible versions listed before it, weighed against those
    // already on disk.
    if (version.version == pack.recommendedVersion) {
      chosen = version.version;
      found = true;
      break;
    }
    compatible.append(version.version);
  }
  if (!found) calcBestVersion2Use(local, compatible, chosen);
  auto entry = d->request.catalogue.find(pack.id);
  if (entry != d->request.catalogue.end()) entry->chosenVersion = chosen;
  return chosen;
}

bool KsAddonManager::calcBestVersion2Use(QList<uint>& local, QList<uint>& compatible, uint& out) {
  // With no compatible version, the result is kNoVersion and false.
  out = kNoVersion;
  if (compatible.isEmpty()) return false;
  std::sort(local.begin(), local.end());
  std::sort(compatible.begin(), compatible.end());
  const uint newestCompatible = compatible.last();
  // With nothing on disk, or with disk and compatible ranges that do not overlap, the newest
  // compatible version wins. For example, local [1] and compatible [3,4] give 4.
  if (local.isEmpty() || local.last() < compatible.first() || newestCompatible < local.first()) {
    out = newestCompatible;
    return true;
  }
  // Otherwise the newest version on disk that is also compatible wins. For example, local [2,5]
  // and compatible [3,4,5] give 5.
  for (auto it = local.crbegin(); it != local.crend(); ++it) {
    if (compatible.contains(*it)) {
      out = *it;
      return true;
    }
  }
  // When the ranges overlap but no version is shared, the newest compatible version wins. For
  // example, local [2,6] and compatible [3,4] give 4.
  out = newestCompatible;
  return true;
}

bool KsAddonManager::getLocalVersions(const AppInfoPack& pack, QList<uint>& out) {
  for (const AppVersionInfo& version : pack.versions) {
    // A version counts as on disk only when its mark file exists, so a version with a malformed
    // digest never counts.
    if (isMarkFileExist(pack.id, version.version, version.md5)) out.append(version.version);
  }
  return true;
}

bool KsAddonManager::isInstanllFolderOk(const AppInfoPack& pack, uint version) {
  for (const AppVersionInfo& info : pack.versions) {
    if (info.version == version) return isMarkFileExist(pack.id, version, info.md5);
  }
  return false;
}

bool KsAddonManager::isMarkFileExist(uint addonId, uint version, const QString& md5) {
  if (!KsAddonHelper::isMd5Text(md5)) {
    ADDON_LOG(1, QStringLiteral("refused version %1 of addonId:%2, md5 is not 32 hexadecimal digits").arg(version).arg(addonId));
    return false;
  }
  const QString folder = KsAddonHelper::versionFolder(addonId, version);
  if (folder.isEmpty()) return false;
  // The mark file is "~<md5>" inside the version folder and must be a regular file.
  return QFileInfo(folder + QLatin1Char('~') + md5).isFile();
}

bool KsAddonManager::isVersionMatch(uint version, const KSXmlDocument& toc) {
  static const QString kVersionPath = QStringLiteral("xmltoc/toc/version");
  if (!toc.hasElement(kVersionPath)) return false;
  bool ok = false;
  // The text is trimmed and must parse as an unsigned number; a missing or unparsable version
  // never matches.
  const uint tocVersion = toc.elementText(kVersionPath).trimmed().toUInt(&ok);
  return ok && tocVersion == version;
}

bool KsAddonManager::isAdddonNeedLoad(uint addonId) {
  return d->request.globalIds.contains(addonId) || _getSidApps(d->currentSid, true).contains(addonId);
}

// Collects the sub-channel's own list, then its parent's and its grandparent's, without repeats.
QList<uint> KsAddonManager::_getSidApps(uint sid, bool withParents) {
  QList<uint> ids;
  const auto listOf = [this, &ids](uint of) {
    const auto list = d->request.subChannels.constFind(of);
    if (list != d->request.subChannels.constEnd()) appendUnique(ids, list->addonIds);
  };
  listOf(sid);
  if (withParents) {
    const uint parent = getParentSidOf(sid);
    listOf(parent);
    listOf(getParentSidOf(parent));
  }
  return ids;
}

uint KsAddonManager::getParentSidOf(uint sid) {
  if (!d->userList) {
    // Queried lazily and retried on each call until the service is found; without it, every parent
    // is 0.
    d->userList = KsServiceRoot::queryService<IVeyoChannelUserList>(kChannelServiceName, IVeyoChannelUserList_UUID);
  }
  return d->userList ? d->userList->parentSidOf(sid) : 0;
}

uint KsAddonManager::currentSubChannel() const { return d->currentSid; }

bool KsAddonManager::passesLanguageGate(uint addonId) const {
  // The zh-CN language lets every add-on pass.
  if (KsI18n::veyoLangName() == QLatin1String("zh-CN")) return true;
  const QString id = QString::number(addonId);
  const QStringList black = KsI18n::channelAddonBlackList().split(QLatin1Char(','));
  const QStringList white = KsI18n::channelAddonWhiteList().split(QLatin1Char(','), Qt::SkipEmptyParts);
  // Any other language refuses black-listed ids, and when a white list is given, it refuses every
  // id missing from it.
  if (black.contains(id) || (!white.isEmpty() && !white.contains(id))) {
    ADDON_LOG(1, QStringLiteral("run failure for lang,addonId:") + id);
    return false;
  }
  return true;
}

void KsAddonManager::downloadAddon(uint addonId, uint version, const QString& url, const QString& md5,
                                   const QString& name, bool delayDownload) {
  ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 version:%2 url:%3 md5%4 name:%5 delayDownload:%6")
                   .arg(addonId)
                   .arg(version)
                   .arg(url, md5, name, delayDownload ? QStringLiteral("true") : QStringLiteral("false")));
  if (!passesLanguageGate(addonId)) return;
  // A refused digest is also a refused file name. Attempts already counted by _loadAddon stay
  // counted.
  if (!KsAddonHelper::isMd5Text(md5)) {
    ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 version:%2 refused, md5 is not 32 hexadecimal digits").arg(addonId).arg(version));
    return;
  }
  const QString folder = KsAddonHelper::versionFolder(addonId, version);
  if (folder.isEmpty()) {
    ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 no add-ons folder, nothing is downloaded").arg(addonId));
    return;
  }

  // An http download checked against the md5 is unpacked as 7z into the version folder, after the
  // run-time copy commands run.
  auto task = std::make_unique<KSUpdateTaskQTWarper>(
      KSUpdateTaskQTWarper::httpDownload(url, kCheckKindMd5, md5),
      KSUpdateTaskQTWarper::install(kInstallKindUnpack7z, folder, KsAddonHelper::runtimeCopyCommands(folder)));
  KSUpdateTaskQTWarper* started = task.get();
  {
    std::lock_guard<std::mutex> lock(d->downloadsMutex);
    const quint64 key = downloadKey(addonId, version);
    // The duplicate check and the insert share one lock. A duplicate returns here, and its task,
    // never started, is destroyed with the unique_ptr.
    if (d->downloadsByKey.count(key) != 0) {
      ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 start download failed").arg(addonId));
      return;
    }
    const TASKID id = started->taskId();
    d->downloadsByKey[key] = id;
    d->downloads[id] = Private::Download {std::move(task), name, version, addonId};
  }
  // Queued, so the handlers run on the manager's thread whatever thread the task signals from.
  connect(started, &KSUpdateTaskQTWarper::sigComplete, this, &KsAddonManager::on_download_completed,
          Qt::QueuedConnection);
  connect(started, &KSUpdateTaskQTWarper::sigError, this, &KsAddonManager::on_download_errored, Qt::QueuedConnection);
  if (kAlwaysDelayedAddons.contains(addonId)) delayDownload = true;
  // The task is not started here; listeners get its pointer and the delay flag. The download table
  // keeps ownership.
  d->downloadStarted(addonId, name, version, url, started, delayDownload);
}

bool KsAddonManager::isAddonBeenDownloading(uint addonId, uint version) const {
  std::lock_guard<std::mutex> lock(d->downloadsMutex);
  return d->downloadsByKey.count(downloadKey(addonId, version)) != 0;
}

void KsAddonManager::notifyCanceledDownloadAddons(uint sid) {
  QList<uint> needed = _getSidApps(sid, true);
  appendUnique(needed, d->request.globalIds);
  QList<TASKID> canceledTasks;
  QList<uint> canceledIds;
  {
    std::lock_guard<std::mutex> lock(d->downloadsMutex);
    // Every download whose add-on is missing from the sub-channel's lists and the global list is
    // cancelled.
    for (const auto& [id, download] : d->downloads) {
      if (needed.contains(download.addonId)) continue;
      canceledTasks.append(id);
      canceledIds.append(download.addonId);
    }
  }
  if (canceledTasks.isEmpty()) return;
  // Listeners hear of the cancelled ids before the tasks are taken out and destroyed.
  d->downloadsCanceled(canceledIds);
  for (TASKID id : canceledTasks) d->takeDownload(id, nullptr);
}

void KsAddonManager::on_download_completed(UPDATE_TASK_STAGE stage, TASKID id) {
  Private::Download record;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(d->downloadsMutex);
    const auto found = d->downloads.find(id);
    known = found != d->downloads.end();
    // Only the add-on id is read under the lock; everything else runs without it.
    if (known) record.addonId = found->second.addonId;
  }
  if (!known) {
    ADDON_LOG(1, QStringLiteral("[Download] not find addon stage:%1 id:%2").arg(stage).arg(id));
    return;
  }
  ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 stage:%2 id:%3").arg(record.addonId).arg(stage).arg(id));
  // Stages before FINISHED are only logged, and the task stays in the table.
  if (stage != UPDATE_TASK_STAGE_FINISHED) return;
  d->takeDownload(id, nullptr);
  const auto pack = d->request.catalogue.constFind(record.addonId);
  // Loading again now finds the mark file written by the install step and queues the unpack, or
  // counts another attempt.
  if (pack != d->request.catalogue.constEnd()) _loadAddon(*pack);
}

void KsAddonManager::on_download_errored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR err, TASKID id) {
  Private::Download record;
  // Unknown ids are ignored. The task is destroyed, and the next _loadAddon for this version may
  // start another download until the attempt limit.
  if (!d->takeDownload(id, &record)) return;
  ADDON_LOG(1, QStringLiteral("[Download] addonId:%1 stage:%2 error:%3 id:%4").arg(record.addonId).arg(stage).arg(err).arg(id));
}

void KsAddonManager::on_prepareAddonCache_completed(quint32 addonId) {
  QMap<uint, PendingUnpack>& pending = KsAddonTables::pending();
  if (!pending.contains(addonId)) return;  // dropped by a sub-channel switch meanwhile
  const PendingUnpack entry = pending.take(addonId);
  // Built-in add-ons load from the program's folder; others load from their version folder.
  const QString folder = entry.builtIn ? KsAddonHelper::builtInFolder(addonId)
                                       : KsAddonHelper::versionFolder(addonId, entry.version);
  if (folder.isEmpty()) {
    ADDON_LOG(1, QStringLiteral("[Load] addonId:%1 no add-ons folder any more").arg(addonId));
    return;
  }
  runAddon(entry.typeWord, QString::number(addonId), entry.version, entry.name, folder, entry.builtIn);
}

void KsAddonManager::on_prepareAddonCache_errored(quint32 addonId) { KsAddonTables::pending().remove(addonId); }

void KsAddonManager::_loadAddon(const AppInfoPack& pack) {
  const uint id = pack.id;
  // Add-ons already queued for unpacking or already loaded are not touched again.
  if (isAddonUnzipping(id) || isAddonLoaded(id)) return;
  const uint version = suitableVersion(pack);
  if (version == kNoVersion) {
    ADDON_LOG(1, QStringLiteral(" local veyo does't support addon %1 addonId:%2").arg(pack.name).arg(id));
    return;
  }
  // Skips a version already being downloaded and add-ons that neither the current sub-channel
  // chain nor the global list needs.
  if (isAddonBeenDownloading(id, version) || !isAdddonNeedLoad(id)) return;
  // With the mark file present, the add-on is unpacked from disk with no download.
  if (isInstanllFolderOk(pack, version)) {
    KsAddonTables::pending().insert(id, PendingUnpack {pack.typeWord(), id, version, pack.name, false});
    appendUnpackTask(id, false, KsAddonHelper::versionFolder(id, version));
    return;
  }
  // Attempts are counted in the catalogue entry: at most three downloads of a version per entry.
  AppVersionInfo* info = nullptr;
  const auto entry = d->request.catalogue.find(id);
  if (entry != d->request.catalogue.end()) {
    for (AppVersionInfo& candidate : entry->versions) {
      if (candidate.version == version) {
        info = &candidate;
        break;
      }
    }
  }
  // For example, after three failed downloads of version 3, the fourth call only logs until
  // addAddons replaces the catalogue entry.
  if (info == nullptr || info->downloadAttempts >= kMaxDownloadAttempts) {
    ADDON_LOG(2, QStringLiteral("[Load] failure addonId:%1").arg(id));
    return;
  }
  ++info->downloadAttempts;
  const AppVersionInfo chosen = *info;
  downloadAddon(id, version, chosen.url, chosen.md5, pack.name, pack.delayDownload != 0);
}

void KsAddonManager::appendUnpackTask(uint addonId, bool isBuildIn, const QString& folder) {
  DuiApplication::instance()->appendThreadTask(std::make_unique<KsAddonUnpackTask>(this, addonId, isBuildIn, folder));
}

uint KsAddonManager::currentTag() const {
  const auto list = d->request.subChannels.constFind(d->currentSid);
  // The host's tag of the current sub-channel, or 0 when that sub-channel has no list.
  return list == d->request.subChannels.constEnd() ? 0 : list->tag;
}

void KsAddonManager::runAddon(uint type, const QString& addonId, uint version, const QString& name,
                              const QString& folder, bool isBuildIn) {
  const uint id = addonId.toUInt();
  if (!passesLanguageGate(id)) return;
  // Recorded before the filter is asked, so callAddon(id) can later replay the run and bypass the
  // filter.
  d->runBuffer.insert(id, Private::RunArgs {type, version, name, folder, isBuildIn});
  // Built-in add-ons never go through the filter.
  if (!isBuildIn && d->filter != nullptr && d->filter->filterAddon(type, addonId) == kFilteredOut) {
    ADDON_LOG(1, QStringLiteral("filter addon:") + addonId);
    return;
  }
  _callAddon(type, addonId, version, name, folder, isBuildIn);
}

bool KsAddonManager::_callAddon(uint type, const QString& addonId, uint version, const QString& name,
                                const QString& folder, bool isBuildIn) {
  if (isLoadedAlready(addonId)) return true;
  const uint id = addonId.toUInt();
  // The guarded pointer shows whether the add-on was destroyed while the loaded signal ran.
  const QPointer<KsAddon> addon =
      KsAddon::create(type, addonId, version, name, this, folder, isBuildIn ? KsAddon::BuildIn : KsAddon::Ordinary);
  if (!addon) {
    ADDON_LOG(1, QStringLiteral("[Create error] addonId:") + addonId);
    return false;
  }
  d->loaded(id, currentTag(), type, version);
  // The host may have removed it on the notification.
  if (addon && !addon->isReleased()) addon->start();
  return true;
}

bool KsAddonManager::isLoadedAlready(const QString& addonId) const {
  if (!isAddonLoaded(addonId.toUInt())) return false;
  ADDON_LOG(1, QStringLiteral("[error addon loaded] addonId:") + addonId);
  return true;
}

bool KsAddonManager::callAddon(uint addonId) {
  const auto args = d->runBuffer.constFind(addonId);
  if (args == d->runBuffer.constEnd()) {
    ADDON_LOG(1, QStringLiteral("[error addon not exist runbuffer] addonId:%1").arg(addonId));
    return false;
  }
  const Private::RunArgs run = args.value();
  // The replay goes through the checked overload, so the catalogue and the needed-lists must still
  // include the add-on.
  return callAddon(run.type, QString::number(addonId), run.version, run.name, run.folder, run.builtIn);
}

bool KsAddonManager::callAddon(uint type, const QString& addonId, uint version, const QString& name,
                               const QString& folder, bool isBuildIn) {
  if (isLoadedAlready(addonId)) return true;
  const uint id = addonId.toUInt();
  if (!d->request.catalogue.contains(id)) {
    ADDON_LOG(1, QStringLiteral("[error addon not exist app info] addonId:") + addonId);
    return false;
  }
  if (!isAdddonNeedLoad(id)) {
    ADDON_LOG(1, QStringLiteral("[error addon not need load] addonId:") + addonId);
    return false;
  }
  return _callAddon(type, addonId, version, name, folder, isBuildIn);
}

bool KsAddonManager::startAddon(uint addonId) {
  KsAddon* addon = KsAddonTables::loaded().value(addonId);
  // False both for an unknown id and when the add-on's start fails.
  return addon != nullptr && addon->start();
}

bool KsAddonManager::stopAddon(uint addonId) {
  KsAddon* addon = KsAddonTables::loaded().value(addonId);
  return addon != nullptr && addon->stop();
}

bool KsAddonManager::isAddonLoaded(uint addonId) const { return KsAddonTables::loaded().contains(addonId); }

bool KsAddonManager::isAddonUnzipping(uint addonId) const { return KsAddonTables::pending().contains(addonId); }

void KsAddonManager::addLoaded(uint addonId, KsAddon* addon) { KsAddonTables::loaded().insert(addonId, addon); }

bool KsAddonManager::removeAddonById(uint addonId) {
  ADDON_LOG(2, QStringLiteral("[Remove addon] addons id:%1").arg(addonId));
  // Taken out of the table first, so code run by the removal does not find it.
  KsAddon* addon = KsAddonTables::loaded().take(addonId);
  if (addon == nullptr) {
    ADDON_LOG(1, QStringLiteral("[Remove addon] not exist addons id:%1").arg(addonId));
    return false;
  }
  _removeAddon(addon);
  return true;
}

void KsAddonManager::_removeAddon(KsAddon* addon) {
  // The guard is rechecked after each step, since listeners of the removed signal or stop may
  // destroy the add-on.
  const QPointer<KsAddon> guard(addon);
  d->removed(addon->addonId().toUInt());
  if (guard) guard->stop();
  if (guard) guard->release();
}

void KsAddonManager::close() {
  KsAddonTables::pending().clear();
  QList<QPointer<KsAddon>> loaded;
  for (KsAddon* addon : KsAddonTables::loaded()) loaded.append(addon);
  // The table is emptied before any add-on is stopped, so code run by stop or release finds no
  // loaded add-ons.
  KsAddonTables::loaded().clear();
  for (const QPointer<KsAddon>& addon : loaded) {
    if (addon) addon->stop();
    if (addon) addon->release();
  }
  d->runBuffer.clear();
  KsAddonResourceHandler::instance()->clearCaches();
  // Tasks are swapped out under the lock and destroyed when this local map goes out of scope,
  // after the lock is released; each destructor disconnects and stops its task.
  std::map<TASKID, Private::Download> downloads;
  {
    std::lock_guard<std::mutex> lock(d->downloadsMutex);
    downloads.swap(d->downloads);
    d->downloadsByKey.clear();
  }
}
