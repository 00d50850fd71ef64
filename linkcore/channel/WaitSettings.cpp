#include "channel/WaitSettings.h"

#include <cstdlib>

namespace WaitSettings {
namespace {

std::int64_t ShortenedBy(const char* variable, std::int64_t default_ms) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return default_ms;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value < 1 || value >= default_ms) return default_ms;
  return value;
}

}  // namespace

std::int64_t WorkerConnectMs() { return ShortenedBy("LINKCORE_TEST_WORKER_CONNECT_MS", 10000); }
std::int64_t ListenHoldMs() { return ShortenedBy("LINKCORE_TEST_LISTEN_HOLD_MS", 5000); }
std::int64_t ReopenBackoffFirstMs() { return ShortenedBy("LINKCORE_TEST_REOPEN_BACKOFF_MS", 50); }

}  // namespace WaitSettings
