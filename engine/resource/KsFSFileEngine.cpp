/*
 * Implements the file engine over a POSIX descriptor. open turns the device mode into open flags
 * and refuses folders. The other calls work on the stored descriptor and turn each error into 0,
 * false or -1. close resets the descriptor to -1, which every call treats as closed.
 */
#include "resource/KsFSFileEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kernel/TextConversion.h"
#include "resource/KsIODevice.h"

namespace {

constexpr int64_t kLow32Bits = 0xFFFFFFFF;

std::string NativeName(const KsString& name) {
  return winport::Utf16ToUtf8(std::u16string_view(name.data(), static_cast<std::size_t>(name.length())));
}

int OpenFlags(int mode) {
  const bool read = (mode & KsIODevice::ReadOnly) != 0;
  const bool write = (mode & KsIODevice::WriteOnly) != 0;
  // A handle without read or write access can still tell size and position, never transfer.
  int flags = read && write ? O_RDWR : write ? O_WRONLY : read ? O_RDONLY : O_PATH;
  if ((mode & KsIODevice::Truncate) != 0) {
    flags |= O_CREAT | O_TRUNC;
  } else if (write) {
    flags |= O_CREAT;
  }
  return flags | O_CLOEXEC;
}

}  // namespace

KsFSFileEngine::~KsFSFileEngine() { close(); }

// When closed, size is -1 and pos is 0, so a closed engine is never at its end.
bool KsFSFileEngine::atEnd() const { return size() == pos(); }

int64_t KsFSFileEngine::pos() const {
  if (m_fd < 0) return 0;
  const off_t at = lseek(m_fd, 0, SEEK_CUR);
  return at < 0 ? 0 : at;
}

int64_t KsFSFileEngine::size() const {
  struct stat status {};
  if (m_fd < 0 || fstat(m_fd, &status) != 0) return -1;
  return status.st_size;
}

bool KsFSFileEngine::open(int mode) {
  close();
  const int fd = ::open(NativeName(fileName()).c_str(), OpenFlags(mode), 0666);
  if (fd < 0) return false;
  // A folder opens on Linux but is no file to read or write.
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  // Append only moves the starting position; the flags carry no O_APPEND, so a later seek still
  // moves where writes land.
  if ((mode & KsIODevice::Append) != 0) lseek(m_fd, 0, SEEK_END);
  return true;
}

bool KsFSFileEngine::seek(int64_t offset) {
  if (m_fd < 0 || offset < 0 || offset > kLow32Bits) return false;
  // Success means lseek landed exactly on the offset asked for.
  return lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == offset;
}

int64_t KsFSFileEngine::read(void* buffer, int64_t length) {
  if (m_fd < 0 || length <= 0) return 0;
  // The length is masked to its low 32 bits, so 0x100000010 asks for 16 bytes; a read error
  // reports 0, the same as the end of the file.
  const ssize_t got = ::read(m_fd, buffer, static_cast<std::size_t>(length & kLow32Bits));
  return got < 0 ? 0 : got;
}

int64_t KsFSFileEngine::write(const void* buffer, int64_t length) {
  if (m_fd < 0 || length <= 0) return 0;
  const ssize_t put = ::write(m_fd, buffer, static_cast<std::size_t>(length & kLow32Bits));
  return put < 0 ? 0 : put;
}

bool KsFSFileEngine::exists(const KsString& fileName) {
  struct stat status {};
  return stat(NativeName(fileName).c_str(), &status) == 0;
}

void KsFSFileEngine::close() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}
