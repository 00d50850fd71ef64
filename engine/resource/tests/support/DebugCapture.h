#pragma once
// Collects what the engine writes to its debug stream while it lives (one capture at a time).

#include <string>
#include <vector>

namespace engine_testing {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Each message as UTF-8, without its line end.
  std::vector<std::string> lines() const;
};

}  // namespace engine_testing
