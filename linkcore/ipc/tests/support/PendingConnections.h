#pragma once
// How many connections wait, not yet accepted, on the listening socket of a pipe, as the kernel's
// socket diagnostics report it: lets a test see that a peer's open is queued instead of hoping so.

#include <optional>
#include <string>

namespace linkcore_testing {

// The pending connections of the listening AF_UNIX socket whose name ends with `nameSuffix`;
// nullopt when no such socket listens (or the diagnostics cannot be read).
std::optional<int> PendingConnections(const std::string& nameSuffix);

}  // namespace linkcore_testing
