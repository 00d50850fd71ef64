#pragma once
// Files the framework's tests, benchmarks and helper programs make: RSA key pairs made at run
// time, verification keys, signed add-on packages, images, and folder listings. Qt only.

#include "ksutility/KsSevenZip.h"
#include "support/TestRsaKeys.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace extenda_test {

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

// Every file and folder under the folder, relative, sorted.
QStringList treeOf(const QString& folder);

}  // namespace extenda_test
