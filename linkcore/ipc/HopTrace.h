#pragma once
// Time stamps of one message's hand-overs inside this process, for the export benchmark's --trace
// table. Off unless LINKCORE_HOP_TRACE names a file of at least kSize bytes when the first stamp is
// taken: each stamp then writes the time (CLOCK_MONOTONIC, in nanoseconds, comparable between
// processes) into that hop's slot of the file, which the benchmark maps too. Only the latest
// message's stamps are kept, so the figures mean something while one message is in flight.
//
// Threads: any.

#include <cstddef>
#include <cstdint>

namespace IPC {
namespace HopTrace {

enum Hop {
  kSendCall,     // VPIPC_Send called
  kControl,      // the control thread takes the message
  kWrite,        // the I/O thread hands it to the socket
  kRead,         // the I/O thread has read it whole
  kCallback,     // the callback thread is about to run the listeners
  kHopCount
};

constexpr std::size_t kSize = kHopCount * sizeof(std::int64_t);

void Stamp(Hop hop);

}  // namespace HopTrace
}  // namespace IPC
