/*
 * Builds two folders: the per-user add-on folder, from Qt's generic data location, and the
 * program's own folder, taken from the running application or, when none exists yet, from the
 * executable link in /proc.
 */
#include "ksutility/KsAppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace KsUtility {

QString AppDataPath::GetOpenplatformAddonsexPath() {
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // With no writable data location, the result is empty rather than a relative path.
  if (dataHome.isEmpty()) return {};
  return QDir::toNativeSeparators(dataHome + QStringLiteral("/kestrin/veyo/addonsex/"));
}

namespace app {

QString appRootPath() {
  QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  // Without an application, /proc/self/exe resolves to the executable file itself, so its name is
  // stripped to leave the folder, as applicationDirPath gives.
  if (!QCoreApplication::instance()) folder = QFileInfo(folder).path();
  return folder + QLatin1Char('/');
}

}  // namespace app
}  // namespace KsUtility
