#pragma once
// The listening socket of one pipe name in this process. All server instances of the name share it,
// and it stays bound and listening for as long as any of them is open, so the name never lapses
// while a server hands over from one instance to the next. Each connection is given to the oldest
// instance without a client; when every instance has one, the connection hears "busy".
//
// Threads: any. Lock order: the registry of listeners, then a listener, then an instance.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/WinTypes.h"

namespace winport {

class NamedPipe;

class PipeListener {
 public:
  // Adds `instance` to the listener of `socket_path`, binding the socket when this process has no
  // instance of the name yet. A socket file left by a process that is gone (its connect is refused)
  // is replaced; a live one is not. Null with the Win32 error: ERROR_ACCESS_DENIED when the name is
  // taken and `first_instance` is asked, ERROR_PIPE_BUSY when it is taken by another process or all
  // `max_instances` are open, ERROR_INVALID_NAME when no socket can be bound there.
  static std::shared_ptr<PipeListener> Attach(const std::string& socket_path, bool first_instance,
                                              DWORD max_instances, NamedPipe* instance, DWORD* error);

  PipeListener(int fd, std::string path, dev_t device, ino_t inode, DWORD max_instances);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  // Removes the instance; the last one closes the socket and removes its file.
  void Detach(NamedPipe* instance);
  // A duplicate of the listening socket for one instance's completion port to watch; -1 once closed.
  int DuplicateSocket();
  // Answers every connection waiting on the socket.
  void AcceptWaiting();

 private:
  void CloseSocket();

  std::mutex mutex_;
  int fd_;
  const std::string path_;
  const dev_t device_;
  const ino_t inode_;
  const DWORD max_instances_;
  std::vector<NamedPipe*> instances_;  // under mutex_, oldest first
};

}  // namespace winport
