/*
 * Maps the file named by LINKCORE_HOP_TRACE on the first Stamp and stores each hop's monotonic
 * time in nanoseconds into its slot; when the file cannot be mapped, every stamp does nothing.
 */
#include "ipc/HopTrace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace IPC {
namespace HopTrace {
namespace {

std::atomic<std::int64_t>* MapSlots() {
  const char* path = std::getenv("LINKCORE_HOP_TRACE");
  if (!path || !*path) return nullptr;
  int fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat status {};
  void* mapped = MAP_FAILED;
  // A file that is not regular or is shorter than kSize leaves tracing off, so no slot lies past
  // the mapping.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) >= kSize) {
    mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::atomic<std::int64_t>*>(mapped);
}

}  // namespace

void Stamp(Hop hop) {
  static std::atomic<std::int64_t>* const slots = MapSlots();
  if (!slots) return;
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  slots[hop].store(std::int64_t { now.tv_sec } * 1000000000 + now.tv_nsec, std::memory_order_relaxed);
}

}  // namespace HopTrace
}  // namespace IPC
