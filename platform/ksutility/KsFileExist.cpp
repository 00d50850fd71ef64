#include "ksutility/KsFileExist.h"

#include <QFileDevice>
#include <QFileInfo>

namespace KsUtility {
namespace ufile {

bool FileExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

bool WriteAll(QFileDevice* file, const QByteArray& bytes, QString* why) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 written = file->write(bytes.constData() + done, bytes.size() - done);
    // Qt reports a write that stopped part way as a shorter count, without a reason; the next
    // attempt fails with it.
    if (written <= 0) {
      *why = file->errorString();
      return false;
    }
    done += written;
  }
  // So does a flush: the first writes what it can and fails without a reason, the second writes the
  // rest or fails with the reason.
  if (file->flush()) return true;
  if (file->flush()) return true;
  *why = file->errorString();
  return false;
}

}  // namespace ufile
}  // namespace KsUtility
