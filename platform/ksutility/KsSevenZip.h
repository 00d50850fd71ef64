#pragma once
// 7z archives through libarchive: unpacking from memory into memory or into a folder, and writing
// an archive into memory (for our own package writer).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace KsUtility {
namespace zip {

// (entry name as stored, bytes) of every regular file, in archive order.
using MemoryEntries = QList<QPair<QString, QByteArray>>;

enum class UnpackResult {
  Complete,
  Damaged,   // the archive cannot be read to its end
  TooLarge,  // the entries inflate to more than the bound
};

// Bounds are counted on the bytes as they inflate, never taken from the sizes an archive declares.

// Reads every regular file of the archive; nothing touches the disk. Damaged: the entries read
// before the damage stay in out. TooLarge: out is left empty.
UnpackResult UnZip7zToMemory(const QByteArray& archive, MemoryEntries& out, qint64 maxTotalBytes);

// Writes the entries as one 7z archive.
bool Zip7zToMemory(const MemoryEntries& entries, QByteArray& out);

// Unpacks into an existing folder. Refuses the whole archive (and says why in error) when an entry
// has an absolute name, a ".." component, or is anything but a regular file or a folder (links,
// devices, pipes), and stops once the entries pass maxTotalBytes. The caller unpacks into a fresh
// folder and throws it away on failure.
bool UnZip7zToFolder(const QByteArray& archive, const QString& folder, qint64 maxTotalBytes, QString* error);

}  // namespace zip
}  // namespace KsUtility
