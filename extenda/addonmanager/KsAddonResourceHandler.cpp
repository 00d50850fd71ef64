/*
 * Turns an add-on resource name into an entry of that add-on's cached package. parseName splits
 * the name, readEntry maps the numeric id to its registered folder and asks the memory cache, and
 * loadCached keeps decoded images and data in a per-id LRU. A folder must be registered with
 * addAddonFolder before any of its names resolve. XML is read again on every call.
 */
#include "addonmanager/KsAddonResourceHandler.h"

#include "addonmanager/KsAddonMemCache.h"
#include "uiforge/KSXmlDocument.h"

namespace {

template <class T>
KsLruCache<T>& cacheFor(QHash<QString, std::shared_ptr<KsLruCache<T>>>& caches, const QString& id) {
  // Creates the id's cache on first use. It stays in the hash even when the read that follows
  // fails, until dropCaches or clearCaches removes it.
  std::shared_ptr<KsLruCache<T>>& cache = caches[id];
  if (!cache) cache = std::make_shared<KsLruCache<T>>();
  return *cache;
}

}  // namespace

// Never destroyed: add-ons and managers that a host lets go of after our statics are gone still
// tell it. Its caches are emptied when the application object goes.
KsAddonResourceHandler* KsAddonResourceHandler::instance() {
  static auto* handler = new KsAddonResourceHandler;
  return handler;
}

KsAddonResourceHandler::KsAddonResourceHandler() = default;

KsAddonResourceHandler::~KsAddonResourceHandler() = default;

bool KsAddonResourceHandler::parseName(const QString& name, ResourceName& parsed) {
  if (name.size() < 2) return false;
  const QChar kind = name.at(0);
  if (kind != QLatin1Char('*') && kind != QLatin1Char('?')) return false;
  int separator = -1;
  // The first '/' or '\' ends the id. For example, "*12/img/a.png" gives id "12" and path
  // "img/a.png", and "?7" gives id "7" with an empty path.
  for (int i = 1; i < name.size(); ++i) {
    if (name.at(i) == QLatin1Char('/') || name.at(i) == QLatin1Char('\\')) {
      separator = i;
      break;
    }
  }
  parsed.builtIn = kind == QLatin1Char('?');
  parsed.id = separator < 0 ? name.mid(1) : name.mid(1, separator - 1);
  parsed.path = separator < 0 ? QString() : name.mid(separator + 1);
  return true;
}

bool KsAddonResourceHandler::readEntry(const ResourceName& name, QByteArray* out) {
  bool numeric = false;
  const uint id = name.id.toUInt(&numeric);
  const auto folder = m_folders.constFind(id);
  // An id that is not numeric, or that has no registered folder, fails before the cache is
  // touched.
  if (!numeric || folder == m_folders.constEnd()) return false;
  QString innerName = name.path;
  innerName.replace(QLatin1Char('/'), QLatin1Char('\\'));
  // The package file is named by the decimal id, the same name the unpack task uses, so this finds
  // the same cached package.
  return KsAddonMemCache::instance()->getAddonFile(folder.value(), QString::number(id), innerName, name.builtIn,
                                                   out);
}

template <class T, class Decode>
bool KsAddonResourceHandler::loadCached(const QString& name, QHash<QString, std::shared_ptr<KsLruCache<T>>>& caches,
                                        Decode decode, T& out) {
  ResourceName parsed;
  if (!parseName(name, parsed)) return false;
  KsLruCache<T>& cache = cacheFor(caches, parsed.id);
  // The cache is keyed by the id and path as written, so "a/b" and "a\b" are kept apart even
  // though they read the same entry.
  if (const T* cached = cache.object(parsed.path)) {
    out = *cached;
    return true;
  }
  QByteArray bytes;
  T value;
  // A failed read or decode stores nothing, so the next call tries again.
  if (!readEntry(parsed, &bytes) || !decode(bytes, value)) return false;
  cache.insert(parsed.path, value);
  out = value;
  return true;
}

bool KsAddonResourceHandler::loadPixmap(const QString& name, QPixmap& out) {
  return loadCached(name, m_images, [](const QByteArray& bytes, QPixmap& image) { return image.loadFromData(bytes); }, out);
}

bool KsAddonResourceHandler::loadXml(const QString& name, KSXmlDocument& doc) {
  ResourceName parsed;
  QByteArray bytes;
  if (!parseName(name, parsed) || !readEntry(parsed, &bytes)) return false;
  return doc.loadFromString(bytes);
}

// An empty entry is no data.
bool KsAddonResourceHandler::loadData(const QString& name, QByteArray& out) {
  return loadCached(name, m_data,
                    [](const QByteArray& bytes, QByteArray& data) {
                      data = bytes;
                      return !bytes.isEmpty();
                    },
                    out);
}

bool KsAddonResourceHandler::exists(const QString& name) {
  ResourceName parsed;
  return parseName(name, parsed) && readEntry(parsed, nullptr);
}

void KsAddonResourceHandler::addAddonFolder(uint addonId, const QString& folder) { m_folders.insert(addonId, folder); }

void KsAddonResourceHandler::removeAddonFolder(uint addonId) { m_folders.remove(addonId); }

void KsAddonResourceHandler::dropCaches(const QString& addonId) {
  m_images.remove(addonId);
  m_data.remove(addonId);
}

void KsAddonResourceHandler::clearCaches() {
  m_images.clear();
  m_data.clear();
}
