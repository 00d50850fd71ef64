#pragma once
// The uninstaller's own folders under the per-user application-data folder ("kestrin/veyo/setup/"
// and the folders in it) and its files there. Each folder is reached one name at a time from the
// application-data folder, and made when missing, never through a link: a link (or anything but a
// folder) where one of them should be is refused, so nothing is written, truncated, created or
// emptied through it elsewhere. Files there are opened only when they are regular files, without
// following a link and without waiting (a FIFO is refused, never waited for).
//
// Any thread. Nothing is logged here: the caller logs the refusal (the setup log cannot log its own).

#include <string>
#include <vector>

#include "base/ScopedFd.h"

struct OwnFolder {
  winport::ScopedFd fd;     // the open folder; invalid when refused
  std::u16string path;      // "<application data>/<names>/"; empty when that folder is unknown
  std::u16string refusal;   // why it is not open, for a log line; empty when it is
  explicit operator bool() const { return static_cast<bool>(fd); }
};

// "<application data>/<names...>", each name a single folder name, made when missing.
OwnFolder openOwnFolder(const std::vector<std::u16string>& names);

// The regular file `name` in the open folder `folder`, opened with `flags` (O_RDONLY, or O_WRONLY with
// O_CREAT and O_APPEND...). A file opened for writing must have no other hard link, since a write
// through one would change a file elsewhere. Invalid, with `refusal` saying why, otherwise (a file
// to read that does not exist is no refusal: `refusal` stays empty); `path` names the file there.
winport::ScopedFd openOwnFile(int folder, const std::u16string& path, const std::string& name, int flags,
                              std::u16string& refusal);
