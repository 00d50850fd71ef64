#pragma once
// The waits the server keeps for misbehaving clients, and the bounds on what waits for a slow peer.
// Tests shorten them through environment variables (milliseconds, bytes); a value that is not
// below the default is ignored.
//   LINKCORE_TEST_WORKER_CONNECT_MS   a handed-out worker channel must connect within (10000)
//   LINKCORE_TEST_LISTEN_HOLD_MS      a client may hold the listening pipe for (5000)
//   LINKCORE_TEST_REOPEN_BACKOFF_MS   first wait before re-creating the listening pipe again (50)
//   LINKCORE_TEST_SEND_BOUND_BYTES    what VPIPC_Send lets wait unwritten (256 MiB)
//   LINKCORE_TEST_PAUSE_ABOVE_BYTES   what a worker channel, at either end, lets wait for delivery
//                                     or to be written on before it stops reading (64 MiB)

#include <cstdint>

namespace WaitSettings {

std::int64_t WorkerConnectMs();
std::int64_t ListenHoldMs();
std::int64_t ReopenBackoffFirstMs();
constexpr std::int64_t kReopenBackoffMaxMs = 1000;

std::uint64_t MaxUnwrittenBytes();
std::uint64_t PauseAboveBytes();

}  // namespace WaitSettings
