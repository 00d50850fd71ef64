#pragma once
// Helpers the framework's tests share: captured log lines, RSA key pairs made at run time, and
// package files. The test programs' main makes the QApplication.

#include "ksbase/KsLog.h"
#include "ksutility/KsSevenZip.h"
#include "support/TestRsaKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace extenda_test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  QStringList lines() const;
  bool contains(const QString& text) const;  // some line contains the text
  int count(const QString& text) const;
  void clear();

 private:
  mutable std::mutex m_mutex;
  QStringList m_lines;
  ksbase::KsLogSink m_previous;
};

using ks_test_keys::testKey;

// Writes the verification key settings file (in the current XDG config folder).
void writeVerifyKeys(const QList<QByteArray>& pems);

// A signed package of the entries; names use '/'.
QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem);

// The entries a small add-on has: toc, a script and an image.
KsUtility::zip::MemoryEntries sampleEntries();

bool writeFile(const QString& path, const QByteArray& bytes);

// Every file and folder under the folder, relative, sorted.
QStringList treeOf(const QString& folder);

}  // namespace extenda_test
