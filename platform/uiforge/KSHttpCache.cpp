#include "uiforge/KSHttpCache.h"

#include "ksbase/KsLog.h"
#include "ksutility/KsCrypto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

// A download that writes nothing for this long has failed long ago (it fails after its time-out
// without a byte), so its partial file belongs to a process that is gone.
constexpr qint64 kAbandonedPartialSeconds = 60 * 60;

void logFailure(const QString& text) { ksbase::log(1, "Dui", __FILE__, __LINE__, text); }

}  // namespace

QString KSHttpCache::root() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/kestrin/veyo/http/");
}

QString KSHttpCache::fileOf(const QString& url, const QString& category) {
  QString folder = category;
  folder.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  const QString digest = QString::fromLatin1(KsUtility::crypto::sha1(url.toUtf8()).toHex());
  return root() + folder + QLatin1Char('/') + digest;
}

// Category names never start with '.', so this folder is no category's.
QString KSHttpCache::partialFolder() { return root() + QStringLiteral(".partial/"); }

qint64 KSHttpCache::trim(qint64 maxBytes, const QString& keep) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QFileInfo& partial : QDir(partialFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    if (partial.lastModified().secsTo(now) > kAbandonedPartialSeconds && !QFile::remove(partial.filePath())) {
      logFailure(QStringLiteral("cannot remove the abandoned download ") + partial.filePath());
    }
  }

  // The category folders, never through a link: the partial files of downloads in progress are
  // not the cache's.
  std::vector<QFileInfo> files;
  qint64 total = 0;
  const QString kept = QDir::cleanPath(keep);
  for (const QFileInfo& category : QDir(root()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    for (const QFileInfo& file : QDir(category.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
      total += file.size();
      if (QDir::cleanPath(file.filePath()) != kept) files.push_back(file);
    }
  }
  std::sort(files.begin(), files.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
  for (const QFileInfo& file : files) {
    if (total <= maxBytes) break;
    if (!QFile::remove(file.filePath())) {
      logFailure(QStringLiteral("cannot remove the old cache file ") + file.filePath());
      continue;
    }
    total -= file.size();
  }
  return total;
}
