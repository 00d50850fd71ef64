#include "ksutility/KsModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace KsUtility {
namespace system {

QString moduleFolderOf(const void* address) {
  Dl_info info {};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  QString file = QString::fromLocal8Bit(info.dli_fname);
  // The main program is reported by the name it was started with, which may be relative.
  if (!file.startsWith(QLatin1Char('/'))) file = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  const QFileInfo found(file);
  return found.canonicalPath() + QLatin1Char('/');
}

void* loadLibraryEx(const QString& absolutePath) {
  // A bare name would go through the library search path.
  if (!QDir::isAbsolutePath(absolutePath)) return nullptr;
  return dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* getProcAddress(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

}  // namespace system
}  // namespace KsUtility
