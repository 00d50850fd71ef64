#pragma once
// printf-style formatting into a std::string, and decimal parsing with range checks.

#include <string>
#include <string_view>

namespace base {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Only an optional '-' and decimal digits, nothing else; false when the value does not fit an int.
bool StringToInt(std::string_view text, int* value);

}  // namespace base
