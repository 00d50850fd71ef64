/*
 * Reads the PEM blocks from the user's add-on key file under the generic config location. A
 * missing file yields no keys, so no package verifies.
 */
#include "addonmanager/KsAddonVerifyKeys.h"

#include "KsAddonLog.h"

#include <QFile>
#include <QStandardPaths>

QString KsAddonVerifyKeys::settingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kestrin/veyo/extenda/addon-keys.pem");
}

QList<QByteArray> KsAddonVerifyKeys::load() {
  QFile file(settingsFile());
  if (!file.open(QIODevice::ReadOnly)) {
    ADDON_LOG(1, QStringLiteral("no add-on verification keys in ") + file.fileName());
    return {};
  }
  return parse(file.readAll());
}

QList<QByteArray> KsAddonVerifyKeys::parse(const QByteArray& text) {
  // Plain text, not static QByteArrays: those die at exit while the unpacking thread, which reads
  // them, may not have been joined yet.
  static constexpr char kBegin[] = "-----BEGIN ";
  static constexpr char kEnd[] = "-----END ";
  static constexpr int kEndSize = sizeof(kEnd) - 1;
  QList<QByteArray> keys;
  int from = 0;
  for (;;) {
    const int begin = text.indexOf(kBegin, from);
    if (begin < 0) break;
    const int end = text.indexOf(kEnd, begin);
    if (end < 0) break;
    // The block ends at the "-----" that closes the END line. For "-----BEGIN K-----...-----END
    // K-----", from lands just past the final dashes.
    const int endOfLine = text.indexOf("-----", end + kEndSize);
    if (endOfLine < 0) break;
    from = endOfLine + 5;
    // The limit is checked only after a further complete block is found, so the log means a key
    // really was dropped. An unfinished block ends the scan without a log.
    if (keys.size() == kMaxKeys) {
      ADDON_LOG(1, QStringLiteral("more than two add-on verification keys; the rest are ignored"));
      break;
    }
    keys << text.mid(begin, from - begin) + '\n';
  }
  return keys;
}
