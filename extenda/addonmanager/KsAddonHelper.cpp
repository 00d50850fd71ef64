/*
 * Builds add-on folder paths from the host's common service and its app-data path, checks that
 * digest text can be used as a file name, and drops an add-on's cached resources given its folder.
 * Every folder path uses '/' and ends with '/', or is empty when no host configuration is
 * reachable.
 */
#include "addonmanager/KsAddonHelper.h"

#include "KsAddonLog.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "component/KsServiceRoot.h"
#include "ksutility/KsAppPath.h"

#include <QDir>
#include <QRegularExpression>

namespace {

comptr<IVeyoConfig> hostConfig() {
  return KsServiceRoot::queryService<IVeyoConfig>(kCommonServiceName, IVeyoConfig_UUID);
}

QString asFolder(QString path) {
  path = QDir::fromNativeSeparators(path);
  // An empty path stays empty and gets no '/', so callers can test isEmpty to learn that there is
  // no folder.
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

}  // namespace

QString KsAddonHelper::addonsRoot() {
  // The service is only checked for presence; the root itself comes from the app-data path.
  if (!hostConfig()) return {};
  return asFolder(KsUtility::AppDataPath::GetOpenplatformAddonsexPath());
}

QString KsAddonHelper::versionFolder(quint32 addonId, quint32 version) {
  const QString root = addonsRoot();
  if (root.isEmpty()) return {};
  // For example, add-on 20010 at version 3 gives root + "20010/v3/".
  return root + QString::number(addonId) + QStringLiteral("/v") + QString::number(version) + QLatin1Char('/');
}

QString KsAddonHelper::programPath() {
  const comptr<IVeyoConfig> config = hostConfig();
  return config ? asFolder(config->programPath()) : QString();
}

QString KsAddonHelper::builtInFolder(quint32 addonId) {
  const QString program = programPath();
  if (program.isEmpty()) return {};
  return program + QStringLiteral("addons/") + QString::number(addonId) + QLatin1Char('/');
}

QString KsAddonHelper::namedFolder(const QString& name) {
  const QString root = addonsRoot();
  if (root.isEmpty()) return {};
  return root + name + QLatin1Char('/');
}

QString KsAddonHelper::runtimeCopyCommands(const QString& folder) {
  QString appFolder = KsUtility::app::appRootPath();
  // The trailing '/' is cut so that the path of the run-time folder does not get a doubled slash.
  if (appFolder.endsWith(QLatin1Char('/'))) appFolder.chop(1);
  // The result has the form "PRECOPY|<app>/Microsoft.VC90.CRT/>" + folder +
  // "Microsoft.VC90.CRT/|", which copies the run-time folder beside the program into the add-on's
  // folder.
  return QStringLiteral("PRECOPY|") + appFolder + QStringLiteral("/Microsoft.VC90.CRT/>") + folder +
         QStringLiteral("Microsoft.VC90.CRT/|");
}

bool KsAddonHelper::isMd5Text(const QString& md5) {
  // Anchored at both ends, so the whole text must be 32 hexadecimal digits. This keeps separators
  // and dots out of the "~<md5>" mark-file name.
  static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  return digits.match(md5).hasMatch();
}

bool KsAddonHelper::deleteAddonCache(const QString& path) {
  KsAddonResourceHandler* handler = KsAddonResourceHandler::instance();
  const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // A path with no separator of either kind is refused before any cache is touched.
  if (separator < 0) {
    ADDON_LOG(1, QStringLiteral("index error: path=") + path);
    return false;
  }
  // The caches are keyed by add-on id; a version folder ends in "v<version>", below the id.
  static const QRegularExpression versionPart(QStringLiteral("^v[0-9]+$"));
  // Splits on both kinds of separator and skips empty parts, so a trailing '/' is harmless. For
  // example, ".../20010/v3/" gives the id "20010", and a built-in ".../addons/20/" gives "20".
  const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
  // A path made only of separators, such as "/", has no parts; it succeeds without dropping
  // anything.
  if (parts.isEmpty()) return true;
  QString id = parts.last();
  if (versionPart.match(id).hasMatch() && parts.size() >= 2) id = parts.at(parts.size() - 2);
  handler->dropCaches(id);
  return true;
}
