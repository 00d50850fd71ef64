#pragma once
// The waits the server keeps for misbehaving clients. Tests shorten them through environment
// variables (milliseconds); a value that is not shorter than the default is ignored.
//   LINKCORE_TEST_WORKER_CONNECT_MS   a handed-out worker channel must connect within (10000)
//   LINKCORE_TEST_LISTEN_HOLD_MS      a client may hold the listening pipe for (5000)
//   LINKCORE_TEST_REOPEN_BACKOFF_MS   first wait before re-creating the listening pipe again (50)

#include <cstdint>

namespace WaitSettings {

std::int64_t WorkerConnectMs();
std::int64_t ListenHoldMs();
std::int64_t ReopenBackoffFirstMs();
constexpr std::int64_t kReopenBackoffMaxMs = 1000;

}  // namespace WaitSettings
