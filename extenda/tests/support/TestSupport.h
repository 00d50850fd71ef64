#pragma once
// Helpers the framework's tests share: the Qt application, bounded waits, captured log lines,
// RSA key pairs made at run time, and package files.

#include "ksbase/KsLog.h"
#include "ksutility/KsSevenZip.h"
#include "support/TestRsaKeys.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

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

using ks_test_keys::testKey;

// Writes the verification key settings file (in the current XDG config folder).
void writeVerifyKeys(const QList<QByteArray>& pems);

// A signed package of the entries; names use '/'.
QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem);

// The entries a small add-on has: toc, a script and an image.
KsUtility::zip::MemoryEntries sampleEntries();

// A table of contents of that version listing the script files in order.
QByteArray tocOf(uint version, const QStringList& scripts);

// An add-on whose toc lists the scripts in the order given (inner names with '/').
KsUtility::zip::MemoryEntries addonEntries(uint version, const QList<QPair<QString, QByteArray>>& scripts,
                                           const KsUtility::zip::MemoryEntries& more = {});

// A 4 x 3 PNG of one colour.
QByteArray pngOf(const QColor& colour);

bool writeFile(const QString& path, const QByteArray& bytes);

// Runs the package writer program (ksaddonpack) with the arguments; its exit code, -1 when it
// did not end normally within a minute.
int runPackTool(const QStringList& arguments);

// Every file and folder under the folder, relative, sorted.
QStringList treeOf(const QString& folder);

}  // namespace extenda_test
