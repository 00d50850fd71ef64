#pragma once
// Logging: LOG(INFO|WARNING|ERROR) << ...; one line per message. Lines go to standard error unless a
// handler takes them (tests capture lines that way, see LogCapture.h).

#include <sstream>
#include <string>

namespace logging {

using LogSeverity = int;
constexpr LogSeverity LOG_INFO = 0;
constexpr LogSeverity LOG_WARNING = 1;
constexpr LogSeverity LOG_ERROR = 2;
constexpr LogSeverity LOG_FATAL = 3;

// Returns true when it took the message; it is then not written to standard error.
// message_start is where the text follows the "[severity:file(line)] " prefix.
using LogMessageHandlerFunction = bool (*)(LogSeverity severity, const char* file, int line,
                                           std::size_t message_start, const std::string& text);

void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();
// Messages below this severity are dropped (default LOG_INFO).
void SetMinLogLevel(LogSeverity level);
LogSeverity GetMinLogLevel();

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::size_t message_start_ = 0;
  std::ostringstream stream_;
};

// Swallows the stream expression when a message is below the minimum level.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace logging

#define LOG_IS_ON(severity) (::logging::LOG_##severity >= ::logging::GetMinLogLevel())
#define LOG(severity)                 \
  !LOG_IS_ON(severity) ? (void)0      \
                       : ::logging::LogMessageVoidify() & \
                             ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_##severity).stream()
