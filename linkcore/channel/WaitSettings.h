#pragma once
// The waits the server keeps for misbehaving clients, and the bounds on what waits for a slow peer.
// Tests shorten them through environment variables (milliseconds, bytes); a value that is not
// below the default is ignored.
//   LINKCORE_TEST_WORKER_CONNECT_MS   a handed-out worker channel must connect within (10000)
//   LINKCORE_TEST_LISTEN_HOLD_MS      a client may hold the listening pipe for (5000)
//   LINKCORE_TEST_REOPEN_BACKOFF_MS   first wait before re-creating the listening pipe again (50)
//   LINKCORE_TEST_SEND_BOUND_BYTES    what VPIPC_Send lets wait not yet handed on (256 MiB)
//   LINKCORE_TEST_PAUSE_ABOVE_BYTES   what a worker channel, at either end, lets wait for this
//                                     process's listeners or its control thread before it stops
//                                     reading (64 MiB)
//   LINKCORE_TEST_CLIENT_BOUND_BYTES  what the server lets wait to be written to one client before
//                                     it cuts that client off (64 MiB)

#include <cstddef>
#include <cstdint>

namespace WaitSettings {

std::int64_t WorkerConnectMs();
std::int64_t ListenHoldMs();
std::int64_t ReopenBackoffFirstMs();
constexpr std::int64_t kReopenBackoffMaxMs = 1000;

std::uint64_t MaxUnwrittenBytes();
std::uint64_t PauseAboveBytes();
std::uint64_t ClientBoundBytes();

// What a message of `size` bytes counts for in the bounds on what waits: its bytes, and the objects
// that carry it, as a count of bytes.
constexpr std::uint64_t kMessageOverhead = 256;
constexpr std::uint64_t MessageWeight(std::size_t size) { return size + kMessageOverhead; }

}  // namespace WaitSettings
