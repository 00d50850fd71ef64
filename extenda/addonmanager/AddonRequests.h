#pragma once
// The add-on requests the host sends through its channel service: the catalogue of add-ons with
// their downloadable versions, which add-ons each sub-channel shows, and which are global.

#include <QList>
#include <QMap>
#include <QString>

// One downloadable version of an add-on.
struct AppVersionInfo {
  quint32 version { 0 };
  QString url;
  QString md5;  // hexadecimal digest of the download, also the name of the mark file
  QString reserved1;
  quint32 maxFrameworkVersion { 0 };
  quint32 minFrameworkVersion { 0 };
  QString reserved2;
  qint32 downloadAttempts { 0 };
};

// One add-on of the catalogue. The type word is kind + sub-kind * 65536.
struct AppInfoPack {
  quint32 id { 0 };
  QString name;
  QString text1;
  QString text2;
  quint32 recommendedVersion { 0 };
  quint32 chosenVersion { 0 };  // 0 = not chosen yet
  quint16 delayDownload { 0 };
  quint16 kind { 0 };
  quint16 subKind { 0 };
  quint16 flag { 0 };
  QString expandInfo;
  QList<AppVersionInfo> versions;

  quint32 typeWord() const { return kind + subKind * 65536u; }
};

struct SubChannelApps {
  uint subChannelId { 0 };
  QList<uint> addonIds;
  uint tag { 0 };  // the host's value, handed back when an add-on of this list is loaded
};

struct PAddAppReq {
  QMap<uint, AppInfoPack> catalogue;
  QMap<uint, SubChannelApps> subChannels;
  QList<uint> globalIds;  // needed in every sub-channel
  QString reserved;
};

struct PDelAppReq {
  QList<SubChannelApps> subChannels;
  QList<uint> globalIds;
  QString reserved;
};

struct AddonVersionItem {
  uint version { 0 };
  uint minFrameworkVersion { 0 };
  uint maxFrameworkVersion { 0 };
  QString md5;
  QString url;
};

// The old-style description of one add-on.
struct AddonInfo {
  uint id { 0 };
  uint recommendedVersion { 0 };
  quint16 flag { 0 };
  QString name;
  QString text2;
  QList<AddonVersionItem> versions;
};
