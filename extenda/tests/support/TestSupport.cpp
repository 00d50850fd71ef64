/*
 * LogCapture installs itself as the log sink for its lifetime, keeping each record's text and
 * module in two parallel lists under a mutex. It restores the previous sink on destruction, so
 * captures that overlap must be destroyed in reverse order of creation. runPackTool converts the
 * arguments to standard strings and runs the pack tool from the build's binary directory with a
 * one-minute deadline.
 */
#include "support/TestSupport.h"

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

#include <chrono>
#include <string>
#include <vector>

namespace extenda_test {

LogCapture::LogCapture() {
  m_previous = ksbase::setLogSink([this](const ksbase::KsLogRecord& record) {
    // Both lists grow under the same lock, so entry i of m_modules tags line i of m_lines, which
    // linesOf relies on.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << record.text;
    m_modules << record.module;
  });
}

LogCapture::~LogCapture() { ksbase::setLogSink(m_previous); }

QStringList LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

QStringList LogCapture::linesOf(const QString& module) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  QStringList lines;
  for (int i = 0; i < m_lines.size(); ++i) {
    if (m_modules.at(i) == module) lines << m_lines.at(i);
  }
  return lines;
}

bool LogCapture::contains(const QString& text) const { return count(text) > 0; }

// Counts lines, not occurrences: a line that holds the text twice counts once. It scans the copy
// that lines() returns, so the lock is not held while scanning.
int LogCapture::count(const QString& text) const {
  int n = 0;
  for (const QString& line : lines()) n += line.contains(text) ? 1 : 0;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  m_modules.clear();
}

int runPackTool(const QStringList& arguments) {
  constexpr std::chrono::seconds kToolDeadline { 60 };
  std::vector<std::string> texts;
  for (const QString& argument : arguments) texts.push_back(argument.toStdString());
  return ks_testing::ChildProcess((ks_testing::BinDir() / "ksaddonpack").string(), texts).exitCode(kToolDeadline);
}

}  // namespace extenda_test
