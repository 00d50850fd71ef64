#include "ksupdate/KsUpdateInstaller.h"

#include "ksbase/KsLog.h"
#include "ksutility/KsSevenZip.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#define UPDATE_LOG(text) ksbase::log(1, "Update", __FILE__, __LINE__, (text))

namespace {

QAtomicInteger<quint32> g_stagingCounter;

QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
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
  // A folder left by an earlier broken attempt has no mark file; it gives way to the new one.
  if (QFileInfo::exists(m_target) && !QDir(m_target).removeRecursively()) {
    QDir(staging).removeRecursively();
    if (error) *error = QStringLiteral("cannot replace ") + m_target;
    return false;
  }
  if (!QDir().rename(staging, m_target)) {
    QDir(staging).removeRecursively();
    if (error) *error = QStringLiteral("cannot move the package to ") + m_target;
    return false;
  }
  QFile mark(m_target + QStringLiteral("/~") + m_md5);
  if (!mark.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("cannot write ") + mark.fileName();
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
