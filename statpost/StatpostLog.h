#pragma once
// Failures the library cannot report through a result go to standard error when STATPOST_LOG is set
// (a host's console is not ours to fill otherwise). Never pass a secret.

namespace vp::tally {

void StatpostLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vp::tally
