#pragma once
// How large a window may be and how far out it may lie, whatever size a program or a skin asks
// for, so that what one window holds in surfaces and back buffers stays well under 1 GB: a
// top-level window at most as large as the virtual screen, a child 16384 pixels a side (as GDI+
// images) and 2^25 pixels in all (128 MiB a buffer, an 8K screen's worth); positions within the
// range of the coordinates messages carry. A request beyond is clamped. Internal.

#include "base/WinTypes.h"

namespace winport {

constexpr int kLargestChildSide = 16384;
constexpr long long kLargestChildArea = 1LL << 25;
constexpr int kFarthestPosition = 32767;

struct SizeLimit {
  int width = kLargestChildSide;
  int height = kLargestChildSide;
  long long area = kLargestChildArea;
};

// A child's limit; a top-level window's is the virtual screen (the screens known so far), or a
// child's while no screen is known.
SizeLimit WindowSizeLimit(LONG_PTR style);
// The rectangle at that position and of that size, brought within the limit and the positions.
// Negative sizes count as 0.
RECT LimitedWindowRect(const SizeLimit& limit, long long x, long long y, long long width, long long height);

}  // namespace winport
