#pragma once
// Files on disk.

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace KsUtility {
namespace ufile {

// Whether the path names an existing file (links followed; a folder is no file).
bool FileExist(const QString& path);

// Writes all of the bytes to the open file and flushes them; false, with the system's reason in
// why, when it cannot ("No space left on device" when the disk is full, also when part of the
// bytes went first).
bool WriteAll(QFileDevice* file, const QByteArray& bytes, QString* why);

}  // namespace ufile
}  // namespace KsUtility
