#pragma once
// A library file opened once and loaded through its descriptor (dlopen of /proc/self/fd/N), so that
// the library loaded is the file that was opened and checked: no change on disk after the check and
// no "$" token in its name can put another file in its place.
//
// The system's loader knows a library loaded this way by the descriptor's /proc path, and looks a
// library up by its names before it looks at the file. So the descriptor that a library was loaded
// or found through stays open for as long as the library is loaded, and its number names no other
// file meanwhile: each library file costs the process one descriptor.

#include <string>

namespace modhost {

class LibraryFile {
 public:
  LibraryFile() = default;
  // Takes the descriptor over; path is where it was opened, for the log.
  LibraryFile(int fd, std::string path);
  ~LibraryFile();
  LibraryFile(LibraryFile&& other) noexcept;
  LibraryFile& operator=(LibraryFile&& other) noexcept;
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The process's handle of the library in this file, loaded now or before (loadedAlready tells
  // which); null (logged) when it does not load. A library loaded before keeps its handle; this
  // adds no load to it.
  void* Load(bool* loadedAlready);

 private:
  void Close();

  int fd_ { -1 };
  std::string path_;
};

// The path through which the process reaches its open descriptor fd: /proc/self/fd/N.
std::string ProcPath(int fd);

// Unloads a library that Load loaded now; its descriptor is closed once the library is gone, and kept
// when the system keeps the library loaded (one marked never to be unloaded), whose name it still is.
void FreeLibrary(void* library);

}  // namespace modhost
