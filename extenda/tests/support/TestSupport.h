#pragma once
// Helpers the framework's tests share: the Qt application, bounded waits, captured log lines, and
// the package writer program; with them the key pairs and package files of TestFiles.h.

#include "ksbase/KsLog.h"
#include "support/TestFiles.h"

#include <QString>
#include <QStringList>

#include <QVariant>

#include <functional>
#include <mutex>
#include <ostream>

// Texts and values print readably in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) {
  *out << value.typeName() << " " << value.toString().toStdString();
}

namespace extenda_test {

// A QApplication for the whole test program (widgets need one), made once and deleted after the
// last test.
void ensureApplication();

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  QStringList lines() const;
  QStringList linesOf(const QString& module) const;  // the lines logged with that module tag
  bool contains(const QString& text) const;  // some line contains the text
  int count(const QString& text) const;
  void clear();

 private:
  mutable std::mutex m_mutex;
  QStringList m_lines;
  QStringList m_modules;
  ksbase::KsLogSink m_previous;
};

// Runs the package writer program (ksaddonpack) with the arguments; its exit code, -1 when it
// did not end normally within a minute.
int runPackTool(const QStringList& arguments);

}  // namespace extenda_test
