#pragma once
// The setup log: every step of an uninstall, time-stamped, in one UTF-16LE file under the client's
// setup folder ("<application data>/kestrin/veyo/setup/"), so that a failed removal can be traced on
// the user's machine. The first process and its copy write the same file; at a process's first line
// the file is restarted when it is empty or larger than 1 MiB.
//
// The folder and the file are reached without following a link, and the file is kept only when it
// is a regular file of its own; otherwise (or when it cannot be written) one line on standard error
// says that no log is kept, and the run goes on without it.
//
// Thread-safe: lines come from the main thread and the worker threads. Each line is one append-mode
// write under a file lock, and the open and restart happen under the same lock, so two processes
// lose no line and none lands before the byte-order mark.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/ScopedFd.h"

// One value for a %s or %d of a log format. The value decides how it is written.
class LogArgument {
 public:
  LogArgument(const char16_t* text) : m_text(text ? text : u"") {}
  LogArgument(const std::u16string& text) : m_text(text) {}
  LogArgument(std::u16string_view text) : m_text(text) {}
  LogArgument(int number) : m_number(number), m_isNumber(true) {}
  LogArgument(unsigned number) : m_number(number), m_isNumber(true) {}
  LogArgument(long number) : m_number(number), m_isNumber(true) {}
  LogArgument(unsigned long number) : m_number(static_cast<std::int64_t>(number)), m_isNumber(true) {}

  void appendTo(std::u16string& out) const;

 private:
  std::u16string_view m_text;
  std::int64_t m_number = 0;
  bool m_isNumber = false;
};

class SetupLog {
 public:
  static constexpr std::size_t kMaxLineLength = 2046;  // UTF-16 units, terminator excluded
  static constexpr std::int64_t kRestartSize = 1048576;

  SetupLog();
  ~SetupLog();
  SetupLog(const SetupLog&) = delete;
  SetupLog& operator=(const SetupLog&) = delete;

  // The one log of the process.
  static SetupLog& instance();

  // The file's name inside the log folder; takes effect when the file is first opened.
  void setLogName(const char16_t* name);
  // printf-style: each %s or %d takes the next argument; %% is a percent sign.
  void log(const char16_t* format, std::initializer_list<LogArgument> arguments);
  void writeLine(std::u16string_view message);

  // The file this log writes (folder and name); empty when the folder does not resolve.
  std::u16string logFilePath() const;
  // Closes the file and finds the folder again; the next line opens the file anew, as a new process
  // would. For tests that point the application-data folder elsewhere.
  void reset();

 private:
  bool ensureOpen();
  void findFolder();
  // One line on standard error, the first time the log cannot be kept: no one reads a log that
  // is not there.
  void reportNoLog(const std::u16string& reason);

  mutable std::mutex m_mutex;
  winport::ScopedFd m_file;
  std::u16string m_openedPath;
  bool m_open = false;
  bool m_noLogReported = false;
  std::u16string m_logFilePath;
  std::u16string m_logFolder;
  std::u16string m_logName = u"setup.log";
};

std::u16string formatLogMessage(const char16_t* format, std::initializer_list<LogArgument> arguments);

// Writes one line to the process's setup log.
template <typename... Arguments>
void log(const char16_t* format, const Arguments&... arguments) {
  SetupLog::instance().log(format, {LogArgument(arguments)...});
}
