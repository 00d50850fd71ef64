#include "vpbase/RandUtil.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "vpbase/Logging.h"

namespace base {

std::uint64_t RandUint64() {
  std::uint64_t value = 0;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof(value)) {
    ssize_t got = getrandom(out + filled, sizeof(value) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Secrets must never come from a weaker source.
      LOG(FATAL) << "getrandom failed: " << errno;
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}

int RandInt(int min, int max) {
  if (min >= max) return min;
  std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
  // Rejection keeps the distribution uniform: drop the incomplete last block of values.
  std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range);
  std::uint64_t value;
  do {
    value = RandUint64();
  } while (value >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(value % range));
}

}  // namespace base
