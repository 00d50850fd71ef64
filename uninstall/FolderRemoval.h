#pragma once
// Emptying a folder, as a removal and the self-copy do: depth first, file by file, without ever
// following a link or entering a mount point, holding a few descriptors whatever the depth of the
// tree. What cannot go stays, is reported, and the rest goes on, as "rm -rf" does: a file that
// cannot be deleted, a folder that cannot be entered, listed or removed (left with what it holds), a
// mount point (left whole), a folder moved away during the removal (left with what it still held).

#include <functional>
#include <string>

#include "base/WinTypes.h"

// What a removal tells of each entry: a file (or link) with 0 when it went, or the Win32 error code
// why not; a folder only when it is left, with the code why (ERROR_BUSY for a mount point,
// ERROR_PATH_NOT_FOUND for a folder moved away).
enum class RemovedKind { File, FolderLeft };
using RemovalReport = std::function<void(const std::u16string& path, RemovedKind kind, DWORD error)>;

// Deletes everything inside the open folder `folder` (not taken over), named `path` in the reports;
// the folder itself stays. True when everything inside went.
bool deleteFolderContentsAt(int folder, const std::u16string& path, const RemovalReport& report);
