/*
 * Each log line is built as a "[SEVERITY:base(line)] " prefix plus streamed text. On destruction
 * it goes to the installed handler, or to standard error when there is none or the handler
 * declines it. A fatal line then aborts the process. The handler and the minimum level are
 * process-wide atomics, so any thread may change them.
 */
#include "vpbase/Logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace logging {
namespace {

std::atomic<LogMessageHandlerFunction> g_handler { nullptr };
std::atomic<LogSeverity> g_min_level { LOG_INFO };

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LOG_INFO: return "INFO";
    case LOG_WARNING: return "WARNING";
    case LOG_ERROR: return "ERROR";
    // Any other value, including ones above LOG_FATAL, prints as FATAL.
    default: return "FATAL";
  }
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  // Only '/' counts as a separator, so "src/a/b.cpp" gives "b.cpp".
  return slash ? slash + 1 : path;
}

}  // namespace

void SetLogMessageHandler(LogMessageHandlerFunction handler) { g_handler.store(handler); }
LogMessageHandlerFunction GetLogMessageHandler() { return g_handler.load(); }
void SetMinLogLevel(LogSeverity level) { g_min_level.store(level); }
LogSeverity GetMinLogLevel() { return g_min_level.load(); }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  stream_ << '[' << SeverityName(severity) << ':' << BaseName(file) << '(' << line << ")] ";
  // The prefix length lets handlers skip it; for example, "[INFO:a.cpp(7)] " gives 16.
  message_start_ = static_cast<std::size_t>(stream_.tellp());
}

// A destructor must not throw: a line that cannot be made (the process is out of memory) is lost.
LogMessage::~LogMessage() {
  try {
    std::string text = stream_.str();
    LogMessageHandlerFunction handler = g_handler.load();
    if (!handler || !handler(severity_, file_, line_, message_start_, text)) {
      text.push_back('\n');
      std::fwrite(text.data(), 1, text.size(), stderr);
    }
  } catch (...) {
  }
  // The abort comes after the try block, so it still happens when building or writing the line
  // failed.
  if (severity_ >= LOG_FATAL) std::abort();
}

}  // namespace logging
