#include "modhost/LibraryFile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "vpbase/Logging.h"

namespace modhost {
namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator<(const FileId& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};

struct LoadedLibrary {
  void* handle;
  int fd;  // the descriptor the system's loader knows it by; open while the library is loaded
};

// The libraries loaded or found through a descriptor, by their file. Found here, a library is not
// looked up through another descriptor, which would give it one more name to keep.
struct LoadedLibraries {
  std::mutex lock;
  std::map<FileId, LoadedLibrary> byFile;
};

LoadedLibraries& Libraries() {
  static LoadedLibraries* libraries = new LoadedLibraries;  // outlives every static destructor
  return *libraries;
}

}  // namespace

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

LibraryFile::LibraryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

LibraryFile::~LibraryFile() { Close(); }

LibraryFile::LibraryFile(LibraryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

LibraryFile& LibraryFile::operator=(LibraryFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void LibraryFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void* LibraryFile::Load(bool* loadedAlready) {
  *loadedAlready = false;
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return nullptr;
  const FileId id { info.st_dev, info.st_ino };
  LoadedLibraries& libraries = Libraries();
  std::lock_guard<std::mutex> hold(libraries.lock);
  auto known = libraries.byFile.find(id);
  if (known != libraries.byFile.end()) {
    *loadedAlready = true;
    return known->second.handle;
  }
  // A library the process loaded by other means is found by its file, and the descriptor's path
  // becomes one more name of it.
  const std::string procPath = ProcPath(fd_);
  void* handle = dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  *loadedAlready = handle != nullptr;
  if (handle == nullptr) {
    dlerror();  // not loaded yet is no error
    handle = dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    const char* reason = dlerror();
    LOG(WARNING) << "plug-in library " << path_ << " does not load: " << (reason ? reason : "");
    return nullptr;
  }
  libraries.byFile[id] = LoadedLibrary { handle, std::exchange(fd_, -1) };
  return handle;
}

void FreeLibrary(void* library) {
  if (library == nullptr) return;
  LoadedLibraries& libraries = Libraries();
  std::lock_guard<std::mutex> hold(libraries.lock);
  for (auto entry = libraries.byFile.begin(); entry != libraries.byFile.end(); ++entry) {
    if (entry->second.handle != library) continue;
    dlclose(library);
    // A library the system marks as never unloaded stays, known by the descriptor's name as before.
    const std::string procPath = ProcPath(entry->second.fd);
    if (void* still = dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      dlclose(still);
      return;
    }
    dlerror();
    close(entry->second.fd);
    libraries.byFile.erase(entry);
    return;
  }
}

}  // namespace modhost
