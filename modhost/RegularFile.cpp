#include "modhost/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modhost {

int OpenRegularFile(const std::string& path, bool followLastLink) {
  struct stat info {};
  const int checked = followLastLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (checked != 0 || !S_ISREG(info.st_mode)) return -1;
  // Non-blocking: a FIFO put in its place after the check does not hold the opening.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLastLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace modhost
