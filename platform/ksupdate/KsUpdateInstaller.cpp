#include "ksupdate/KsUpdateInstaller.h"

#include "ksbase/KsLog.h"
#include "ksutility/KsSevenZip.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#define UPDATE_LOG(text) ksbase::log(1, "Update", __FILE__, __LINE__, (text))

namespace {

QAtomicInteger<quint32> g_stagingCounter;

QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

// A folder of its own, not a link to one.
bool isRealFolder(const QFileInfo& info) { return info.isDir() && !info.isSymLink(); }

bool existsOrIsLink(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

// Whether every entry of the unpacked folder can go into the target: a folder only where the
// target has a folder of its own or nothing, a file only where it has no folder.
bool fitsInto(const QString& unpacked, const QString& target, QString* clash) {
  QDirIterator entries(unpacked, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    const QFileInfo from(entries.next());
    const QFileInfo to(target + QLatin1Char('/') + from.fileName());
    if (!existsOrIsLink(to)) continue;
    if (from.isDir() != isRealFolder(to)) {
      *clash = to.filePath();
      return false;
    }
    if (from.isDir() && !fitsInto(from.filePath(), to.filePath(), clash)) return false;
  }
  return true;
}

// Moves the entries of the unpacked folder into the target; checked by fitsInto first.
bool moveInto(const QString& unpacked, const QString& target, QString* failed) {
  QDirIterator entries(unpacked, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    const QFileInfo from(entries.next());
    const QString to = target + QLatin1Char('/') + from.fileName();
    if (from.isDir() && isRealFolder(QFileInfo(to))) {
      if (!moveInto(from.filePath(), to, failed)) return false;
      continue;
    }
    // rename() replaces a file (or a link) of the same name in one step.
    if (std::rename(QFile::encodeName(from.filePath()).constData(), QFile::encodeName(to).constData()) != 0) {
      *failed = to;
      return false;
    }
  }
  return true;
}

}  // namespace

KsUpdateInstaller::KsUpdateInstaller(const QString& targetFolder, const QString& md5, const QString& commands,
                                     qint64 maxInstalledBytes)
    : m_target(withoutTrailingSlash(targetFolder)), m_md5(md5), m_commands(commands), m_maxInstalledBytes(maxInstalledBytes) {}

bool KsUpdateInstaller::install(const QByteArray& archive, QString* error) {
  if (!QFileInfo(m_target).isAbsolute() || m_target == QLatin1String("/")) {
    if (error) *error = QStringLiteral("install path is not an absolute folder: ") + m_target;
    return false;
  }
  const QFileInfo target(m_target);
  if (!QDir().mkpath(target.path())) {
    if (error) *error = QStringLiteral("cannot make ") + target.path();
    return false;
  }
  const QString staging = QStringLiteral("%1.part-%2-%3")
                              .arg(m_target)
                              .arg(QCoreApplication::applicationPid())
                              .arg(g_stagingCounter.fetchAndAddRelaxed(1));
  QDir(staging).removeRecursively();
  if (!QDir().mkdir(staging)) {
    if (error) *error = QStringLiteral("cannot make ") + staging;
    return false;
  }
  QString why;
  if (!KsUtility::zip::UnZip7zToFolder(archive, staging, m_maxInstalledBytes, &why)) {
    QDir(staging).removeRecursively();
    if (error) *error = why;
    return false;
  }
  runCommands(staging);
  if (!QFileInfo::exists(m_target)) {
    if (!QDir().rename(staging, m_target)) {
      QDir(staging).removeRecursively();
      if (error) *error = QStringLiteral("cannot move the package to ") + m_target;
      return false;
    }
  } else {
    // An existing folder keeps what the package does not bring (the user's files, an earlier
    // broken attempt's leftovers); the mark file, written last, tells whether the package is whole.
    QString where;
    const bool fits = isRealFolder(QFileInfo(m_target)) && fitsInto(staging, m_target, &where);
    const bool moved = fits && moveInto(staging, m_target, &where);
    QDir(staging).removeRecursively();
    if (!moved) {
      if (error) *error = (fits ? QStringLiteral("cannot move into ") : QStringLiteral("a file and a folder clash at ")) +
                          (where.isEmpty() ? m_target : where);
      return false;
    }
  }
  QFile mark(m_target + QStringLiteral("/~") + m_md5);
  if (!mark.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("cannot write ") + mark.fileName();
    return false;
  }
  return true;
}

bool KsUpdateInstaller::storeFile(const QString& downloadedFile, const QString& targetFile, QString* error) {
  const QFileInfo target(targetFile);
  QFile download(downloadedFile);
  if (!target.isAbsolute() || targetFile.endsWith(QLatin1Char('/')) || isRealFolder(target)) {
    download.remove();
    if (error) *error = QStringLiteral("store path is not an absolute file: ") + targetFile;
    return false;
  }
  // Renamed onto the target, the download replaces whatever has that name (a link too) in one step.
  const bool stored = download.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther) &&
                      std::rename(QFile::encodeName(downloadedFile).constData(), QFile::encodeName(targetFile).constData()) == 0;
  if (!stored) {
    download.remove();
    if (error) *error = QStringLiteral("cannot store the download as ") + targetFile;
    return false;
  }
  return true;
}

// "PRECOPY|from>to|" copies the Windows C runtime next to the add-on; Linux has none to copy.
void KsUpdateInstaller::runCommands(const QString& folder) {
  for (const QString& command : m_commands.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    if (command == QLatin1String("PRECOPY")) continue;
    UPDATE_LOG(QStringLiteral("install command skipped, nothing to copy on this system: ") + command +
               QStringLiteral(" in ") + folder);
  }
}
