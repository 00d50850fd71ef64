/*
 * Builds test inputs on disk and in memory: the verification key file, signed packages made by the
 * package writer, small PNGs, toc XML, add-on entry lists, and sorted listings of folder trees.
 * writeFile creates any missing parent folders, so the other helpers can write into a fresh home.
 */
#include "support/TestFiles.h"

#include "KsAddonPackageWriter.h"
#include "addonmanager/KsAddonVerifyKeys.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace extenda_test {

void writeVerifyKeys(const QList<QByteArray>& pems) {
  QByteArray text;
  // The PEM texts are concatenated with nothing added between them.
  for (const QByteArray& pem : pems) text += pem;
  writeFile(KsAddonVerifyKeys::settingsFile(), text);
}

QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem) {
  return KsAddonPackageWriter::write(entries, privatePem);
}

QByteArray pngOf(const QColor& colour) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

QByteArray tocOf(uint version, const QStringList& scripts) {
  QByteArray toc = "<xmltoc><toc><version>" + QByteArray::number(version) + "</version><addonType>1</addonType><scripts>";
  for (const QString& script : scripts) toc += "<file>" + script.toUtf8() + "</file>";
  return toc + "</scripts></toc></xmltoc>";
}

KsUtility::zip::MemoryEntries addonEntries(uint version, const QList<QPair<QString, QByteArray>>& scripts,
                                           const KsUtility::zip::MemoryEntries& more) {
  QStringList names;
  for (const auto& script : scripts) names << script.first;
  // The toc comes first, then the scripts in the given order, then the extra entries.
  KsUtility::zip::MemoryEntries entries {qMakePair(QStringLiteral("toc"), tocOf(version, names))};
  entries += scripts;
  entries += more;
  return entries;
}

KsUtility::zip::MemoryEntries sampleEntries() {
  const QByteArray png = pngOf(Qt::red);
  // Unlike tocOf, this toc lists main.js under <f> and has no addonType.
  return {
      qMakePair(QStringLiteral("toc"),
                QByteArray("<xmltoc><toc><version>3</version><scripts><f>main.js</f></scripts></toc></xmltoc>")),
      qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}")),
      qMakePair(QStringLiteral("ui/main.xml"), QByteArray("<window><title>\xe4\xbd\xa0\xe5\xa5\xbd</title></window>")),
      qMakePair(QStringLiteral("img/red.png"), png),
  };
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  // Parent folders are made first; the result is true only when the file opened and every byte was
  // written.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  // Hidden and system entries are listed, '.' and '..' are not; folders appear as entries as well
  // as their files.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  // Sorting keeps listings comparable whatever order the iterator walks in.
  entries.sort();
  return entries;
}

}  // namespace extenda_test
