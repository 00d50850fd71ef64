/*
 * Checks that a path lies under a folder twice: once on the cleaned text, then again after
 * resolveExisting follows the links of the longest existing prefix, so a link inside the folder
 * cannot lead out of it.
 */
#include "scriptproxy/KsConfinedPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isUnder(const QString& path, const QString& folder) {
  // Root contains every absolute path; otherwise the added slash keeps /a/bc from counting as
  // under /a/b.
  if (folder == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The cleaned absolute path with the links of its longest existing part followed; empty when
// that part is a link that leads nowhere.
QString resolveExisting(const QString& path) {
  QString head = path;
  QString tail;
  for (;;) {
    const QFileInfo info(head);
    // isSymLink also catches a dangling link, which exists() reports false; its empty canonical
    // path refuses it.
    if (info.exists() || info.isSymLink()) {
      const QString canonical = info.canonicalFilePath();
      if (canonical.isEmpty()) return {};
      return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
    }
    const int slash = head.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {};
    // Example: for /a/b/c where only /a exists, tail grows to c then b/c while head shrinks to /a,
    // giving canonical(/a)/b/c.
    tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + QLatin1Char('/') + tail;
    head = slash == 0 ? QStringLiteral("/") : head.left(slash);
  }
}

}  // namespace

bool KsConfinedPath::isInside(const QString& path, const QString& folder) {
  if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder)) return false;
  const QString cleanPath = QDir::cleanPath(path);
  const QString cleanFolder = QDir::cleanPath(folder);
  if (!isUnder(cleanPath, cleanFolder)) return false;
  const QString resolvedPath = resolveExisting(cleanPath);
  const QString resolvedFolder = resolveExisting(cleanFolder);
  return !resolvedPath.isEmpty() && !resolvedFolder.isEmpty() && isUnder(resolvedPath, resolvedFolder);
}

QString KsConfinedPath::join(const QString& base, const QString& relative, QString* why) {
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    if (why) *why = QStringLiteral("no folder to put it in");
    return {};
  }
  const QString folder = QDir::cleanPath(base);
  const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')));
  // joined == folder refuses a relative path that cleans to the base itself, such as "", "." or
  // "x/..".
  if (joined == folder || !isInside(joined, folder)) {
    if (why) *why = QStringLiteral("it is not inside ") + folder;
    return {};
  }
  return joined;
}
