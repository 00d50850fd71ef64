/*
 * Formats one int with a printf format and returns the result as UTF-16.
 */
#include "WideFormat.h"

#include <cstdio>
#include <vector>

#include "kernel/TextConversion.h"

std::u16string FormatWide(const char* format, int value) {
  // Counted first, so that any format fits.
  const int length = std::snprintf(nullptr, 0, format, value);
  // A formatting error or an empty result both give an empty string.
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, value);
  return winport::Utf8ToUtf16(text.data());
}
