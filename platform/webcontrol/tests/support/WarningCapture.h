#pragma once
// Captures the Qt warnings of the process while it lives (the control logs through them).

#include <string>
#include <vector>

namespace webcontrol_testing {

class WarningCapture {
 public:
  WarningCapture();
  ~WarningCapture();
  WarningCapture(const WarningCapture&) = delete;
  WarningCapture& operator=(const WarningCapture&) = delete;

  // How many captured lines contain the text.
  int count(const std::string& text) const;
  std::vector<std::string> lines() const;
};

}  // namespace webcontrol_testing
