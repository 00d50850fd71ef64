#pragma once
// gzip through zlib.

#include <QByteArray>

namespace KsUtility {
namespace zip {

// Inflates gzip data (one member or several in a row) into out. False, with out empty, when the
// data is not complete gzip or inflates to more than maxBytes. Nothing beyond the result and a
// small buffer is allocated, however far the data would inflate.
bool UnZipGzip(const QByteArray& gzip, QByteArray& out, qint64 maxBytes);

}  // namespace zip
}  // namespace KsUtility
