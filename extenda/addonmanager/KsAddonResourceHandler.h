#pragma once
// Answers resource names that point into an add-on's package: "*" (or "?" for a built-in add-on),
// the decimal add-on id, "/" or "\", then the entry's path. Entries come from the memory cache;
// decoded images and raw data are kept per add-on, at most 100 of each. One per process; used on
// the user-interface thread.

#include "addonmanager/KsLruCache.h"
#include "uiforge/DuiResourceHandler.h"

#include <QHash>
#include <QMap>
#include <QPixmap>

#include <memory>

class KsAddonResourceHandler : public DuiResourceHandler {
  Q_OBJECT

 public:
  struct ResourceName {
    QString id;
    QString path;
    bool builtIn { false };
  };

  static KsAddonResourceHandler* instance();
  // Splits an add-on resource name into its id and path; false for any other name.
  static bool parseName(const QString& name, ResourceName& parsed);
  ~KsAddonResourceHandler() override;

  bool loadPixmap(const QString& name, QPixmap& out) override;
  bool loadXml(const QString& name, KSXmlDocument& doc) override;
  bool loadData(const QString& name, QByteArray& out) override;

  bool exists(const QString& name);
  void addAddonFolder(uint addonId, const QString& folder);
  void removeAddonFolder(uint addonId);
  void dropCaches(const QString& addonId);
  void clearCaches();

 private:
  KsAddonResourceHandler();
  bool readEntry(const ResourceName& name, QByteArray* out);
  // The entry from the id's cache, else read, decoded and kept there.
  template <class T, class Decode>
  bool loadCached(const QString& name, QHash<QString, std::shared_ptr<KsLruCache<T>>>& caches, Decode decode, T& out);

  QMap<uint, QString> m_folders;
  QHash<QString, std::shared_ptr<KsLruCache<QPixmap>>> m_images;
  QHash<QString, std::shared_ptr<KsLruCache<QByteArray>>> m_data;
};
