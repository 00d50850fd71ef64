#pragma once
// Where a pipe's socket lives: a file in a folder private to the user, so that no other user can take
// a pipe's name or reach it. The folder is $XDG_RUNTIME_DIR/vpipc/ when that variable names a folder
// of the user's own with mode 0700, else /tmp/vpipc-<uid>/; it is made with mode 0700 when missing.
// A folder that belongs to another user, is open to others or is not a plain folder is refused (and
// logged), never used.

#include <cstddef>
#include <string>

#include "base/WinTypes.h"

namespace winport {

// The longest folder in which every pipe name has a socket file: a socket address holds a path of
// 107 bytes, and the short form of a name takes 43 of them ("/h-" and 40 hex digits).
constexpr std::size_t kMaxPipeFolderLength = 107 - 43;

// The folder that holds the user's pipe sockets, as PipeSocketPath picks it; not made here.
std::string PipeFolder();

// The socket file for a pipe name (the text after "\\.\pipe\", in UTF-8): the name itself, or "h-"
// and the SHA-1 of the name in hex when the name is no plain file name or does not fit a socket
// address there. False with ERROR_ACCESS_DENIED when the folder is refused or cannot be made,
// ERROR_INVALID_NAME when not even the short form fits.
bool PipeSocketPath(const std::string& pipe_name, std::string* path, DWORD* error);

}  // namespace winport
