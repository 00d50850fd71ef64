#pragma once
// Names for the cases of a parameterised test (the name generator of INSTANTIATE_TEST_SUITE_P),
// made from what a case holds. GoogleTest takes only letters, digits and underscores in a name.

#include <string>
#include <string_view>

namespace ks_testing {

// The ASCII letters and digits of a text, each run of anything else one underscore between them
// ("http://host/a.png" gives "http_host_a_png"); the fallback when the text has none.
inline std::string TestName(std::string_view text, std::string_view fallback = "Empty") {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    name += c;
    gap = false;
  }
  return name.empty() ? std::string(fallback) : name;
}

// A number as a name: its digits, after "Minus" when it is negative.
inline std::string NumberName(long long number) {
  if (number >= 0) return std::to_string(number);
  return "Minus" + std::to_string(0ULL - static_cast<unsigned long long>(number));
}

}  // namespace ks_testing
