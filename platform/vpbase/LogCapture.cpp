/*
 * While a LogCapture lives, it is the process's log handler. Each line's severity and its text
 * after the prefix go into a mutex-guarded list, which Entries, Count and Clear read or empty. The
 * destructor puts back the handler it found.
 */
#include "vpbase/LogCapture.h"

#include <atomic>

namespace logging {
namespace {
std::atomic<LogCapture*> g_capture { nullptr };
}

LogCapture::LogCapture() {
  // Saved so that the destructor can put this handler back.
  previous_ = GetLogMessageHandler();
  g_capture.store(this);
  SetLogMessageHandler(&LogCapture::Handle);
}

LogCapture::~LogCapture() {
  SetLogMessageHandler(previous_);
  g_capture.store(nullptr);
}

bool LogCapture::Handle(LogSeverity severity, const char*, int, std::size_t message_start, const std::string& text) {
  LogCapture* capture = g_capture.load();
  // With no capture alive, the line goes to standard error as usual.
  if (!capture) return false;
  std::lock_guard<std::mutex> hold(capture->mutex_);
  // Only the text after the "[severity:file(line)] " prefix is kept.
  capture->entries_.push_back({ severity, text.substr(message_start) });
  return false;  // the line still reaches standard error, which helps when a test fails
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return entries_;
}

int LogCapture::Count(const std::string& text, LogSeverity severity) const {
  std::lock_guard<std::mutex> hold(mutex_);
  int count = 0;
  for (const Entry& entry : entries_) {
    // A severity of -1 matches any, so Count("x") counts every captured line containing "x".
    if ((severity < 0 || entry.severity == severity) && entry.message.find(text) != std::string::npos) ++count;
  }
  return count;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  entries_.clear();
}

}  // namespace logging
