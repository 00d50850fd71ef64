#include "SetupLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "OwnFolders.h"
#include "base/ErrorFromErrno.h"
#include "kernel/TextConversion.h"

void LogArgument::appendTo(std::u16string& out) const {
  if (!m_isNumber) {
    out += m_text;
    return;
  }
  const std::string digits = std::to_string(m_number);
  out.append(digits.begin(), digits.end());
}

std::u16string formatLogMessage(const char16_t* format, std::initializer_list<LogArgument> arguments) {
  std::u16string out;
  auto next = arguments.begin();
  for (const char16_t* c = format; *c != 0; ++c) {
    if (*c != u'%') {
      out += *c;
      continue;
    }
    if (c[1] == u'%') {
      out += u'%';
      ++c;
    } else if (c[1] == u's' || c[1] == u'd' || c[1] == u'u') {
      if (next != arguments.end()) (next++)->appendTo(out);
      ++c;
    } else {
      out += u'%';
    }
  }
  if (out.size() > SetupLog::kMaxLineLength) out.resize(SetupLog::kMaxLineLength);
  return out;
}

namespace {

std::u16string TwoDigits(int value) {
  return {static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10)};
}

// "[%4d-%.2d-%.2d %.2d:%.2d:%.2d] %s\r\n" in local time, cut to the line limit.
std::u16string MakeLine(std::u16string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string year = std::to_string(local.tm_year + 1900);
  if (year.size() < 4) year.insert(0, 4 - year.size(), ' ');
  std::u16string line = u"[";
  line.append(year.begin(), year.end());
  line += u"-" + TwoDigits(local.tm_mon + 1) + u"-" + TwoDigits(local.tm_mday) + u" " + TwoDigits(local.tm_hour) +
          u":" + TwoDigits(local.tm_min) + u":" + TwoDigits(local.tm_sec) + u"] ";
  line += message;
  line += u"\r\n";
  if (line.size() > SetupLog::kMaxLineLength) line.resize(SetupLog::kMaxLineLength);
  return line;
}

std::string LittleEndianBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace

SetupLog::SetupLog() { findFolder(); }

SetupLog::~SetupLog() = default;

SetupLog& SetupLog::instance() {
  static SetupLog log;
  return log;
}

namespace {

const std::vector<std::u16string> kLogFolder = {u"kestrin", u"veyo", u"setup"};

}  // namespace

void SetupLog::findFolder() {
  // Without an application-data folder there is no log: never a file relative to the current folder.
  m_logFolder = openOwnFolder(kLogFolder).path;
  m_logFilePath = m_logFolder.empty() ? std::u16string() : m_logFolder + m_logName;
}

void SetupLog::reportNoLog(const std::u16string& reason) {
  if (m_noLogReported) return;
  m_noLogReported = true;
  std::fprintf(stderr, "uninstall: no setup log is kept: %s\n", winport::Utf16ToUtf8(reason).c_str());
}

void SetupLog::setLogName(const char16_t* name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_logName = name;
  if (!m_logFolder.empty()) m_logFilePath = m_logFolder + m_logName;
}

std::u16string SetupLog::logFilePath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_logFilePath;
}

void SetupLog::reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_file.reset();
  m_open = false;
  m_noLogReported = false;
  m_openedPath.clear();
  findFolder();
}

void SetupLog::log(const char16_t* format, std::initializer_list<LogArgument> arguments) {
  writeLine(formatLogMessage(format, arguments));
}

void SetupLog::writeLine(std::u16string_view message) {
  const std::string bytes = LittleEndianBytes(MakeLine(message));
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!ensureOpen()) return;
  // One append-mode write per line, under the lock that guards a restart: a line of this process
  // never lands between another process's emptying of the file and its byte-order mark.
  flock(m_file.get(), LOCK_EX);
  const ssize_t written = write(m_file.get(), bytes.data(), bytes.size());
  const int error = errno;
  flock(m_file.get(), LOCK_UN);
  if (written != static_cast<ssize_t>(bytes.size())) {
    reportNoLog(m_openedPath + u" cannot be written, last error is " +
                winport::Utf8ToUtf16(std::to_string(winport::ErrorFromErrno(written < 0 ? error : ENOSPC))));
  }
}

bool SetupLog::ensureOpen() {
  if (m_open) return true;
  if (m_logFilePath.empty()) {
    reportNoLog(u"the application-data folder is unknown");
    return false;
  }
  m_openedPath = m_logFilePath;
  // Reached without following a link, and only a regular file of its own: the log never cuts or
  // writes a file elsewhere, and never waits on a FIFO.
  const OwnFolder folder = openOwnFolder(kLogFolder);
  if (!folder) {
    reportNoLog(folder.refusal);
    return false;
  }
  std::u16string refusal;
  m_file = openOwnFile(folder.fd.get(), m_openedPath, winport::Utf16ToUtf8(m_logName), O_WRONLY | O_CREAT | O_APPEND,
                       refusal);
  if (!m_file) {
    reportNoLog(refusal);
    return false;
  }
  m_open = true;
  // The size check and the restart happen under the file lock, so that a second process that opens
  // the log at the same moment sees either the old file or the restarted one, never half of each.
  flock(m_file.get(), LOCK_EX);
  struct stat info {};
  if (fstat(m_file.get(), &info) == 0 && (info.st_size == 0 || info.st_size > kRestartSize)) {
    if (ftruncate(m_file.get(), 0) == 0) {
      static const char kByteOrderMark[] = {'\xFF', '\xFE'};
      [[maybe_unused]] const ssize_t written = write(m_file.get(), kByteOrderMark, sizeof kByteOrderMark);
    }
  }
  flock(m_file.get(), LOCK_UN);
  return true;
}
