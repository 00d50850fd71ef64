/*
 * Starts programs, either by path or from a file opened below a checked folder, and finds the
 * uninstaller's folders under the application-data folder through openOwnFolder. runExeFileAt
 * first walks `relativePath` with OpenProgramBelow, then hands the open file to
 * CreateProcessFromFileW. Both starters share Started and StartFailed, so waiting, handle release
 * and failure logging work the same way for each. productInfoFolder builds on productInfoKey,
 * which chains normalisePath, UTF-8 conversion and md5Hex.
 */
#include "UninstallFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OwnFolders.h"
#include "SetupLog.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/LastError.h"
#include "base/ScopedFd.h"
#include "base/ScopedHandle.h"
#include "kernel/KernelObject.h"
#include "kernel/Md5.h"
#include "kernel/Module.h"
#include "kernel/Process.h"
#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

constexpr std::size_t kCommandLineSize = 4096;
constexpr DWORD kSiblingWait = 10000;
constexpr DWORD kModulePathSize = 520;

std::string Bytes(const std::u16string& text) { return winport::Utf16ToUtf8(text); }

// The file `relativePath` ("6.8.0.1/exitcount.exe") below the open folder `folder`, each name
// looked up without following a link; invalid (errno set) when it is not a regular file there.
winport::ScopedFd OpenProgramBelow(int folder, const std::string& relativePath) {
  // The walk starts from a duplicate, so resetting `current` at each step never closes the
  // caller's folder, and F_DUPFD_CLOEXEC keeps the duplicate out of started programs.
  winport::ScopedFd current(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  std::size_t start = 0;
  for (std::size_t slash = relativePath.find('/'); current && slash != std::string::npos;
       start = slash + 1, slash = relativePath.find('/', start)) {
    const std::string name = relativePath.substr(start, slash - start);
    current.reset(openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  // When a lookup on the way fails, errno stays as openat left it, for the caller to log.
  if (!current) return {};
  // With O_PATH and O_NOFOLLOW, a link as the last name opens the link itself instead of failing,
  // so fstat shows S_IFLNK and the check below refuses it with ELOOP; any other non-regular kind,
  // such as a folder or FIFO, gets EACCES.
  winport::ScopedFd file(openat(current.get(), relativePath.c_str() + start, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file || fstat(file.get(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISLNK(info.st_mode) ? ELOOP : EACCES;
    return {};
  }
  return file;
}

// Waits for a program just started when asked, then lets its handles go; true.
bool Started(const PROCESS_INFORMATION& process, bool wait) {
  const winport::ScopedHandle processHandle(process.hProcess);
  const winport::ScopedHandle threadHandle(process.hThread);
  // A time-out is only logged: the program keeps running and still counts as started, and both
  // handles are closed at return in either case.
  if (wait && WaitForSingleObject(processHandle.get(), siblingWaitMilliseconds()) == WAIT_TIMEOUT) {
    log(u"runExeFile, WaitForSingleObject timeout.");
  }
  return true;
}

// Both starters log their failure here and can return its false directly.
bool StartFailed(DWORD error) {
  log(u"runExeFile, CreateProcess return false, last error is %d.", error);
  return false;
}

}  // namespace

DWORD siblingWaitMilliseconds() {
  const char* setting = std::getenv("VEYO_UNINSTALL_WAIT_MS");
  // An unset or empty setting gives 10 000.
  if (setting == nullptr || *setting == 0) return kSiblingWait;
  char* end = nullptr;
  const unsigned long value = std::strtoul(setting, &end, 10);
  // A setting is taken only when it is all digits and at most 10 000: "250" gives 250, while
  // "250ms" or "20000" give 10 000.
  return *end == 0 && value <= kSiblingWait ? static_cast<DWORD>(value) : kSiblingWait;
}

bool runExeFile(const std::u16string& program, const std::u16string& parameters, bool wait) {
  // Parameters are cut to 4095 UTF-16 units and copied into a local string, so a writable buffer
  // can be passed.
  std::u16string commandLine = parameters.substr(0, kCommandLineSize - 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return StartFailed(GetLastError());
  }
  return Started(process, wait);
}

bool runExeFileAt(int folder, const std::string& relativePath, const std::u16string& program,
                  const std::u16string& parameters, bool wait) {
  const winport::ScopedFd file = OpenProgramBelow(folder, relativePath);
  // The lookup's errno becomes the logged error code, for example ELOOP's code when the last name
  // is a link.
  if (!file) return StartFailed(winport::ErrorFromErrno(errno));
  std::u16string commandLine = parameters.substr(0, kCommandLineSize - 1);
  PROCESS_INFORMATION process{};
  if (!winport::CreateProcessFromFileW(file.get(), program.c_str(), commandLine.data(), &process)) {
    return StartFailed(GetLastError());
  }
  return Started(process, wait);
}

std::u16string applicationDataFolder() {
  // Only the path text leaves this function; the open folder in `folder` is closed at return.
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo"});
  if (folder) return folder.path;
  log(u"applicationDataFolder, refused: %s", folder.refusal);
  return {};
}

std::u16string normalisePath(const std::u16string& path) {
  std::u16string result = path;
  for (char16_t& c : result) {
    // Only ASCII A-Z is lowered. Tracing "/Opt//Veyo/": it becomes "\opt\\veyo\", then
    // "\opt\veyo\", then "opt\veyo".
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c == u'/') c = u'\\';
  }
  // Each pass removes one unit of a pair and the search starts over, so a run of three separators
  // becomes two and then one.
  for (std::size_t pair = result.find(u"\\\\"); pair != std::u16string::npos; pair = result.find(u"\\\\")) {
    result.erase(pair, 1);
  }
  const std::size_t first = result.find_first_not_of(u'\\');
  // An empty path, or one made only of separators, gives an empty key.
  if (first == std::u16string::npos) return {};
  const std::size_t last = result.find_last_not_of(u'\\');
  return result.substr(first, last - first + 1);
}

std::u16string md5Hex(const char* data, int length) {
  // Null data or a length of zero or less gives an empty string, not the hash of nothing.
  if (data == nullptr || length <= 0) return {};
  std::u16string hex;
  char pair[3];
  for (const auto byte : winport::Md5(data, static_cast<std::size_t>(length))) {
    // Each digest value is printed as two lower-case digits, which are then widened one unit at a
    // time.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += static_cast<char16_t>(pair[0]);
    hex += static_cast<char16_t>(pair[1]);
  }
  return hex;
}

std::u16string productInfoKey(const std::u16string& installFolder) {
  // The normalised path is hashed as its UTF-8 bytes, so a name with non-ASCII letters hashes by
  // their UTF-8 encoding.
  const std::string key = Bytes(normalisePath(installFolder));
  return md5Hex(key.data(), static_cast<int>(key.size()));
}

std::u16string productInfoFolder(const std::u16string& installFolder) {
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo", u"setup", productInfoKey(installFolder)});
  if (folder) return folder.path;
  log(u"productInfoFolder, refused: %s", folder.refusal);
  return {};
}

std::u16string moduleFileName() {
  WCHAR path[kModulePathSize] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathSize);
  // A cut path would name a folder above the program's own: better no path than that one.
  if (length == 0 || length >= kModulePathSize) {
    log(u"moduleFileName, GetModuleFileNameW fail, last error is %d", GetLastError());
    return {};
  }
  return std::u16string(path, length);
}

std::u16string folderOf(const std::u16string& path) {
  // Only "/" counts here: "a/b/c.exe" gives "a/b/", and a name with no "/" (including
  // moduleFileName's empty result) gives an empty string.
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}
