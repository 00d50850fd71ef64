#pragma once
// Random numbers from the kernel's random source; channel secrets are made from them.

#include <cstdint>

namespace base {

// A uniformly distributed integer in [min, max], both included.
int RandInt(int min, int max);
std::uint64_t RandUint64();

}  // namespace base
