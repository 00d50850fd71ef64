#pragma once
// Captures the log lines of the whole process while it lives (one capture at a time); used by tests
// to see what a component logged.

#include <mutex>
#include <string>
#include <vector>

#include "vpbase/Logging.h"

namespace logging {

class LogCapture {
 public:
  struct Entry {
    LogSeverity severity;
    std::string message;  // the text without its "[severity:file(line)] " prefix
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> Entries() const;
  // How many captured messages contain the text (at the given severity, or any when -1).
  int Count(const std::string& text, LogSeverity severity = -1) const;
  void Clear();

 private:
  static bool Handle(LogSeverity severity, const char* file, int line, std::size_t message_start,
                     const std::string& text);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  LogMessageHandlerFunction previous_ = nullptr;
};

}  // namespace logging
