/*
 * Implements the report entry by checking its arguments and writing one log line with the type,
 * tag, flags, length and the bytes in hex.
 */
#include "veyostatistics/VeyoStatistics.h"

#include "ksbase/KsLog.h"

#include <QByteArray>

// Nothing leaves the machine: each report becomes one log line (tag "Statistics").
extern "C" int HttpRealTimeReport(int type, const void* data, int length, const char* tag, int flags) {
  // Null data is accepted only with a length of zero.
  if (length < 0 || (data == nullptr && length > 0)) return -1;
  // fromRawData wraps the caller's buffer without copying it, and the buffer is only needed until
  // the log line is built.
  const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), length);
  ksbase::log(1, "Statistics", __FILE__, __LINE__,
              QStringLiteral("HttpRealTimeReport type:%1 tag:%2 flags:%3 length:%4 bytes:%5")
                  .arg(type)
                  .arg(QString::fromUtf8(tag ? tag : ""))
                  .arg(flags)
                  .arg(length)
                  .arg(QString::fromLatin1(bytes.toHex())));
  return 0;
}
