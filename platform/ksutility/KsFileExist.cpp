#include "ksutility/KsFileExist.h"

#include <QFileInfo>

namespace KsUtility {
namespace ufile {

bool FileExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

}  // namespace ufile
}  // namespace KsUtility
