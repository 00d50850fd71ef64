#pragma once
// Functions the uninstaller's classes share: starting programs, its folders under the per-user
// application-data folder, and the installer's per-installation folder (emptying folders:
// FolderRemoval.h).
// Paths are UTF-16 with "/" between folders; a folder name "ends in a separator" with "/".

#include <string>

#include "base/WinTypes.h"

// Starts `program` with `parameters` (split at blanks outside double quotes) and, when `wait` is
// true, waits for it at most the sibling wait (10 s). Failures and time-outs are logged; false when
// the program could not be started.
bool runExeFile(const std::u16string& program, const std::u16string& parameters, bool wait);
// runExeFile for a program below the open folder `folder`: `relativePath` ("6.8.0.1/exitcount.exe")
// is looked up one name at a time without following a link, and the file found there is what
// starts, never the file that a path names; `program` is its path, for argv[0] and the log.
bool runExeFileAt(int folder, const std::string& relativePath, const std::u16string& program,
                  const std::u16string& parameters, bool wait);

// The sibling wait in milliseconds: 10,000, or $VEYO_UNINSTALL_WAIT_MS, a setting only tests use.
DWORD siblingWaitMilliseconds();

// "<application data>/kestrin/veyo/", made on every call (without following a link, OwnFolders.h);
// empty, with a log line, when it does not resolve or is refused.
std::u16string applicationDataFolder();

// The installer's key for an installation folder: lower-case A-Z, "/" becomes "\", doubled "\"
// become one, no leading or closing "\". Its MD5 names the installer's per-installation folder.
std::u16string normalisePath(const std::u16string& path);
// MD5 as 32 lower-case hexadecimal digits; empty for no data.
std::u16string md5Hex(const char* data, int length);
// The folder name of an installation's per-installation folder: the MD5 of its normalised name.
std::u16string productInfoKey(const std::u16string& installFolder);
// "<application data>/kestrin/veyo/setup/<productInfoKey>/", made on every call (without following a
// link); empty, with a log line, when it does not resolve or is refused.
std::u16string productInfoFolder(const std::u16string& installFolder);

// The running program's own file; empty when its path does not fit the module path buffer.
std::u16string moduleFileName();
// `path` without the text after its last "/" (the result keeps that "/").
std::u16string folderOf(const std::u16string& path);
