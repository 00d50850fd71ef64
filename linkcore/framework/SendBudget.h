#pragma once
// What this process's VPIPC_Send callers have handed over and linkcore has not yet handed on: for a
// client, not yet written to the server's pipe, the channel's queues included; for the server, not
// yet taken up by the control thread, after which each recipient's bound counts the message instead
// (ServerChannel). Bounded, so that a peer that stops reading cannot make the sender hold its
// messages without limit.
//
// Threads: any.

#include <cstdint>
#include <memory>

namespace SendBudget {

// 256 MiB (lower in tests: WaitSettings), taken anew by ReadBound at every start of the library.
std::uint64_t MaxUnwrittenBytes();
void ReadBound();

// A share of `bytes` of the budget, given back when its last holder lets go; null (nothing taken)
// when the unwritten bytes would pass MaxUnwrittenBytes().
std::shared_ptr<const void> Take(std::uint64_t bytes);
std::uint64_t Unwritten();

}  // namespace SendBudget
