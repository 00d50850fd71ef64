/*
 * Resolves the socket file behind a pipe name. FolderFor picks $XDG_RUNTIME_DIR/vpipc when that
 * variable is an absolute path to a folder the user owns with mode 0700, else /tmp/vpipc-<uid>.
 * PipeSocketPath then makes and checks that folder with MakePrivateFolder before it builds the
 * file path. When the name is not a plain file name, or the path would not fit a socket address,
 * the file is "h-" plus the SHA-1 hex of the name. PipeFolder only reports the choice; it makes
 * nothing.
 */
#include "pipe/PipeFolder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/ErrorCodes.h"
#include "kernel/Sha1.h"

namespace winport {
namespace {

// Plain names that begin with this prefix are hashed too, so a plain name can never land on the
// file of a hashed one.
constexpr char kHashedPrefix[] = "h-";

void LogRefusal(const std::string& folder, const char* reason) {
  std::fprintf(stderr, "[WARNING:PipeFolder.cpp(%d)] The pipe folder %s is refused: %s\n", __LINE__, folder.c_str(),
               reason);
}

// Owner, directory and exactly the bits 0700 are all required, so a runtime folder of mode 0755
// sends the pipes to /tmp instead.
bool IsPrivateFolderOf(const struct stat& info, uid_t user) {
  return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 0777) == 0700;
}

std::string FolderFor(uid_t user) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // The leading '/' test turns away an empty or relative value before stat is called.
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && IsPrivateFolderOf(info, user)) {
    return std::string(runtime) + "/vpipc";
  }
  return "/tmp/vpipc-" + std::to_string(user);
}

// Makes the folder when missing, then takes it only when it is the user's own and closed to others.
bool MakePrivateFolder(const std::string& folder, uid_t user) {
  // EEXIST is let through so that an existing folder still goes on to the owner and mode checks
  // below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    LogRefusal(folder, "it cannot be made");
    return false;
  }
  struct stat info {};
  // lstat does not follow links, so a symbolic link put in place of the folder fails as "not a
  // folder".
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    LogRefusal(folder, "it is not a folder");
    return false;
  }
  if (info.st_uid != user) {
    LogRefusal(folder, "it belongs to another user");
    return false;
  }
  // Only group and other bits are checked here, unlike IsPrivateFolderOf, so an owner mode
  // narrower than 0700 still passes.
  if ((info.st_mode & 077) != 0) {
    LogRefusal(folder, "it is open to other users");
    return false;
  }
  return true;
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.compare(0, sizeof(kHashedPrefix) - 1, kHashedPrefix) != 0;
}

// Strictly less: sun_path keeps one byte for the terminating NUL.
bool FitsSocketAddress(const std::string& path) { return path.size() < sizeof(sockaddr_un::sun_path); }

constexpr std::size_t kSha1HexLength = 40;
// Worked sum: 64 + 1 ("/") + 2 ("h-") + 40 = 107, the longest path a socket address can hold.
static_assert(kMaxPipeFolderLength + 1 + (sizeof(kHashedPrefix) - 1) + kSha1HexLength == sizeof(sockaddr_un::sun_path) - 1,
              "the longest pipe folder leaves room for exactly the short form of a name");

}  // namespace

std::string PipeFolder() { return FolderFor(geteuid()); }

bool PipeSocketPath(const std::string& pipe_name, std::string* path, DWORD* error) {
  const uid_t user = geteuid();
  const std::string folder = FolderFor(user);
  if (!MakePrivateFolder(folder, user)) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  std::string file = folder + "/" + pipe_name;
  // For example, "a/b" contains a slash and becomes folder + "/h-" + Sha1Hex("a/b").
  if (!IsPlainFileName(pipe_name) || !FitsSocketAddress(file)) {
    file = folder + "/" + kHashedPrefix + Sha1Hex(pipe_name.data(), pipe_name.size());
  }
  // The short form can still overflow, but only when the folder is longer than
  // kMaxPipeFolderLength.
  if (!FitsSocketAddress(file)) {
    *error = ERROR_INVALID_NAME;
    return false;
  }
  *path = file;
  return true;
}

}  // namespace winport
