#include "OwnFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/ErrorFromErrno.h"
#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::u16string Number(unsigned long value) { return winport::Utf8ToUtf16(std::to_string(value)); }

std::u16string Failure(const std::u16string& path, const char16_t* what, int error) {
  return path + what + u", last error is " + Number(winport::ErrorFromErrno(error));
}

// Why `name` in `parent` is not what it should be: a link, or something else than `wanted`.
std::u16string WrongKind(int parent, const std::string& name, const std::u16string& path, const char16_t* wanted) {
  struct stat info {};
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    return path + u" is a symbolic link";
  }
  return path + u" is not " + wanted;
}

// The folder `name` in `parent`, made when missing.
winport::ScopedFd OpenOrMake(int parent, const std::string& name, const std::u16string& path, std::u16string& refusal) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    winport::ScopedFd folder(openat(parent, name.c_str(), kFolderFlags));
    if (folder) return folder;
    if (errno == ELOOP || errno == ENOTDIR) {
      refusal = WrongKind(parent, name, path, u"a folder");
      return {};
    }
    if (errno != ENOENT) {
      refusal = Failure(path, u" cannot be opened", errno);
      return {};
    }
    // Made by another process in the meantime: open it again.
    if (mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      refusal = Failure(path, u" cannot be made", errno);
      return {};
    }
  }
  refusal = path + u" cannot be opened";
  return {};
}

}  // namespace

OwnFolder openOwnFolder(const std::vector<std::u16string>& names) {
  OwnFolder result;
  WCHAR appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) {
    result.refusal = u"the application-data folder is unknown";
    return result;
  }
  // The application-data folder is the user's to place, a link included; the folders in it are ours.
  std::u16string path = appData;
  SHCreateDirectory(nullptr, path.c_str());
  winport::ScopedFd folder(open(winport::Utf16ToUtf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    result.refusal = Failure(path, u" cannot be opened", errno);
    return result;
  }
  for (const std::u16string& name : names) {
    path += u"/" + name;
    folder = OpenOrMake(folder.get(), winport::Utf16ToUtf8(name), path, result.refusal);
    if (!folder) break;
  }
  result.path = path + u"/";
  if (folder) result.fd = std::move(folder);
  return result;
}

winport::ScopedFd openOwnFile(int folder, const std::u16string& path, const std::string& name, int flags,
                              std::u16string& refusal) {
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  winport::ScopedFd file(openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!file) {
    if (!writing && errno == ENOENT) return {};
    // ENXIO: a FIFO without a reader, opened for writing; EISDIR: a folder of that name.
    refusal = errno == ELOOP || errno == ENXIO || errno == EISDIR ? WrongKind(folder, name, path, u"a regular file")
                                               : Failure(path, u" cannot be opened", errno);
    return {};
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    refusal = Failure(path, u" cannot be examined", errno);
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    refusal = path + u" is not a regular file";
    return {};
  }
  if (writing && info.st_nlink > 1) {
    refusal = path + u" has other hard links";
    return {};
  }
  // Regular files never block; the flag is dropped so that nothing later sees it.
  fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}
