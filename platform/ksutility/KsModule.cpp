#include "ksutility/KsModule.h"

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

}  // namespace system
}  // namespace KsUtility
