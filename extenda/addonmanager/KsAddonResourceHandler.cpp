#include "addonmanager/KsAddonResourceHandler.h"

#include "addonmanager/KsAddonMemCache.h"
#include "uiforge/KSXmlDocument.h"

namespace {

template <class T>
KsLruCache<T>& cacheFor(QHash<QString, std::shared_ptr<KsLruCache<T>>>& caches, const QString& id) {
  std::shared_ptr<KsLruCache<T>>& cache = caches[id];
  if (!cache) cache = std::make_shared<KsLruCache<T>>();
  return *cache;
}

}  // namespace

KsAddonResourceHandler* KsAddonResourceHandler::instance() {
  static std::unique_ptr<KsAddonResourceHandler> handler(new KsAddonResourceHandler);
  return handler.get();
}

KsAddonResourceHandler::KsAddonResourceHandler() = default;

KsAddonResourceHandler::~KsAddonResourceHandler() = default;

bool KsAddonResourceHandler::parseName(const QString& name, ResourceName& parsed) {
  if (name.size() < 2) return false;
  const QChar kind = name.at(0);
  if (kind != QLatin1Char('*') && kind != QLatin1Char('?')) return false;
  int separator = -1;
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
  if (!numeric || folder == m_folders.constEnd()) return false;
  QString innerName = name.path;
  innerName.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return KsAddonMemCache::instance()->getAddonFile(folder.value(), QString::number(id), innerName, name.builtIn,
                                                   out);
}

bool KsAddonResourceHandler::loadPixmap(const QString& name, QPixmap& out) {
  ResourceName parsed;
  if (!parseName(name, parsed)) return false;
  KsLruCache<QPixmap>& cache = cacheFor(m_images, parsed.id);
  if (const QPixmap* cached = cache.object(parsed.path)) {
    out = *cached;
    return true;
  }
  QByteArray bytes;
  QPixmap image;
  if (!readEntry(parsed, &bytes) || !image.loadFromData(bytes)) return false;
  cache.insert(parsed.path, image);
  out = image;
  return true;
}

bool KsAddonResourceHandler::loadXml(const QString& name, KSXmlDocument& doc) {
  ResourceName parsed;
  QByteArray bytes;
  if (!parseName(name, parsed) || !readEntry(parsed, &bytes)) return false;
  return doc.loadFromString(bytes);
}

bool KsAddonResourceHandler::loadData(const QString& name, QByteArray& out) {
  ResourceName parsed;
  if (!parseName(name, parsed)) return false;
  KsLruCache<QByteArray>& cache = cacheFor(m_data, parsed.id);
  if (const QByteArray* cached = cache.object(parsed.path)) {
    out = *cached;
    return true;
  }
  QByteArray bytes;
  if (!readEntry(parsed, &bytes) || bytes.isEmpty()) return false;
  cache.insert(parsed.path, bytes);
  out = bytes;
  return true;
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
