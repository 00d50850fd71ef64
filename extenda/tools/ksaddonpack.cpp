// ksaddonpack: writes a signed add-on package.
//   ksaddonpack KEY.pem OUT NAME=FILE...     each FILE is stored in the package as NAME
// With --archive, OUT is instead the 7z archive that a download serves: it holds the package
// under the name given by --id (the add-on id), e.g.
//   ksaddonpack --archive --id 20001 KEY.pem OUT toc=toc.xml main.js=main.js

#include "KsAddonPackageWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
  std::fprintf(stderr, "usage: ksaddonpack [--archive --id ID] KEY.pem OUT NAME=FILE...\n");
  return 2;
}

bool readFile(const QString& path, QByteArray& out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  out = file.readAll();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bool archive = false;
  QString id;
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
    const QString option = args.takeFirst();
    if (option == QLatin1String("--archive")) {
      archive = true;
    } else if (option == QLatin1String("--id") && !args.isEmpty()) {
      id = args.takeFirst();
    } else {
      return usage();
    }
  }
  if (args.size() < 3 || (archive && id.isEmpty())) return usage();
  QByteArray key;
  if (!readFile(args.at(0), key)) {
    std::fprintf(stderr, "cannot read the key %s\n", qPrintable(args.at(0)));
    return 1;
  }
  KsUtility::zip::MemoryEntries entries;
  for (const QString& item : args.mid(2)) {
    const int equals = item.indexOf(QLatin1Char('='));
    QByteArray bytes;
    if (equals <= 0 || !readFile(item.mid(equals + 1), bytes)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(item));
      return 1;
    }
    entries.append(qMakePair(item.left(equals), bytes));
  }
  QByteArray out = KsAddonPackageWriter::write(entries, key);
  if (out.isEmpty()) {
    std::fprintf(stderr, "cannot write the package (is the key an RSA private key?)\n");
    return 1;
  }
  if (archive) {
    QByteArray wrapped;
    if (!KsUtility::zip::Zip7zToMemory({qMakePair(id, out)}, wrapped)) return 1;
    out = wrapped;
  }
  QFile file(args.at(1));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(1)));
    return 1;
  }
  return 0;
}
