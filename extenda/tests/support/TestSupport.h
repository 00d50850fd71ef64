#pragma once
// Helpers the framework's tests share: captured log lines and the package writer program; with them
// the key pairs and package files of TestFiles.h. The test programs' main makes the QApplication
// (ks_gtest's QT_MAIN), and ks_testing::WaitUntil runs its events while it waits.

#include "ksbase/KsLog.h"
#include "support/TestFiles.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <ostream>

// Texts and values print readably in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) {
  *out << value.typeName() << " " << value.toString().toStdString();
}

namespace extenda_test {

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
