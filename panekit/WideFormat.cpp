#include "WideFormat.h"

#include <cstdio>
#include <vector>

#include "kernel/TextConversion.h"

namespace {

template <typename... Numbers>
std::u16string Format(const char* format, Numbers... numbers) {
  // Counted first, so that any format fits.
  const int length = std::snprintf(nullptr, 0, format, numbers...);
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, numbers...);
  return winport::Utf8ToUtf16(text.data());
}

}  // namespace

std::u16string FormatWide(const char* format, int value) { return Format(format, value); }

std::u16string FormatWide(const char* format, int first, int second, int third, int fourth) {
  return Format(format, first, second, third, fourth);
}
