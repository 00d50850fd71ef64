/*
 * Provides printf-style formatting into a std::string and strict decimal parsing.
 */
#include "vpbase/StringUtil.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace base {

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // vsnprintf consumes a va_list, so the size is measured on a copy.
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (needed > 0) {
    // The extra byte holds the terminator that vsnprintf writes; the next resize drops it.
    result.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(needed));
  }
  va_end(args);
  return result;
}

bool StringToInt(std::string_view text, int* value) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
    // The bound INT_MAX + 1 still admits "-2147483648" and stops the int64 from overflowing on
    // long input.
    if (result > static_cast<std::int64_t>(INT_MAX) + 1) return false;
  }
  if (negative) result = -result;
  if (result < INT_MIN || result > INT_MAX) return false;
  *value = static_cast<int>(result);
  return true;
}

}  // namespace base
