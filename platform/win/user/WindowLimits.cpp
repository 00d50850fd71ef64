/*
 * Derives the size limit for a window style and clamps a requested rectangle to that limit and to
 * the position range.
 */
#include "user/WindowLimits.h"

#include <algorithm>

#include "user/Screens.h"
#include "user/WindowTree.h"

namespace winport {

SizeLimit WindowSizeLimit(LONG_PTR style) {
  if (IsChildStyle(style)) return SizeLimit {};
  const RECT screen = VirtualScreenRect();
  const int width = screen.right - screen.left;
  const int height = screen.bottom - screen.top;
  // With no screen known, the width is 0 and the child defaults apply.
  if (width <= 0 || height <= 0) return SizeLimit {};
  // Example: a 1920 x 1080 virtual screen allows 1920 x 1080, with an area of 2073600.
  return SizeLimit {width, height, static_cast<long long>(width) * height};
}

RECT LimitedWindowRect(const SizeLimit& limit, long long x, long long y, long long width, long long height) {
  // left and top stay within -32768..32767.
  const long long left = std::clamp<long long>(x, -kFarthestPosition - 1, kFarthestPosition);
  const long long top = std::clamp<long long>(y, -kFarthestPosition - 1, kFarthestPosition);
  const long long w = std::clamp<long long>(width, 0, limit.width);
  long long h = std::clamp<long long>(height, 0, limit.height);
  // The height is cut so that the area fits. Example: a child asking for 16384 x 16384 has 2^28 >
  // 2^25, so h = 2^25 / 16384 = 2048.
  if (w > 0 && w * h > limit.area) h = limit.area / w;
  return RECT {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
}

}  // namespace winport
