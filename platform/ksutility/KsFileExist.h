#pragma once
// Files on disk.

#include <QString>

namespace KsUtility {
namespace ufile {

// Whether the path names an existing file (links followed; a folder is no file).
bool FileExist(const QString& path);

}  // namespace ufile
}  // namespace KsUtility
