#pragma once

#include <string>

namespace vp::tally {

// The text without the spaces, tabs and line ends around it (lines of files the library reads).
inline std::string TrimSpace(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace vp::tally
