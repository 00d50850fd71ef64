/*
 * Reads the server's waits and size bounds, each of which a test may shorten through an
 * environment variable. ShortenedBy keeps the default unless the variable holds a whole number
 * from 1 up to one below that default. For example, LINKCORE_TEST_LISTEN_HOLD_MS=200 gives 200,
 * while "5000", "0", "12x" or an unset variable gives 5000.
 */
#include "channel/WaitSettings.h"

#include <cstdlib>

namespace WaitSettings {
namespace {

std::int64_t ShortenedBy(const char* variable, std::int64_t default_value) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return default_value;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // Trailing text, zero, negative numbers and values not below the default all fall back.
  if (*end != '\0' || value < 1 || value >= default_value) return default_value;
  return value;
}

// Byte bounds: 256 MiB for unwritten sends and 64 MiB for both the pause and client bounds.
constexpr std::int64_t kMaxUnwrittenBytes = 256ll * 1024 * 1024;
constexpr std::int64_t kPauseAboveBytes = 64ll * 1024 * 1024;
constexpr std::int64_t kClientBoundBytes = 64ll * 1024 * 1024;

}  // namespace

std::int64_t WorkerConnectMs() { return ShortenedBy("LINKCORE_TEST_WORKER_CONNECT_MS", 10000); }
std::int64_t ListenHoldMs() { return ShortenedBy("LINKCORE_TEST_LISTEN_HOLD_MS", 5000); }
std::int64_t ReopenBackoffFirstMs() { return ShortenedBy("LINKCORE_TEST_REOPEN_BACKOFF_MS", 50); }

std::uint64_t MaxUnwrittenBytes() { return ShortenedBy("LINKCORE_TEST_SEND_BOUND_BYTES", kMaxUnwrittenBytes); }
std::uint64_t PauseAboveBytes() { return ShortenedBy("LINKCORE_TEST_PAUSE_ABOVE_BYTES", kPauseAboveBytes); }
std::uint64_t ClientBoundBytes() { return ShortenedBy("LINKCORE_TEST_CLIENT_BOUND_BYTES", kClientBoundBytes); }

}  // namespace WaitSettings
