#include "ksutility/KsGzip.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <functional>

namespace KsUtility {
namespace zip {
namespace {

constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr uInt kChunkBytes = 64 * 1024;

// Inflates every member, handing each piece of output to the sink; the total, or -1 when the data
// is not complete gzip or the total passes maxBytes.
qint64 inflateAll(const QByteArray& gzip, qint64 maxBytes, const std::function<void(const char*, qint64)>& sink) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return -1;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  char chunk[kChunkBytes];
  qint64 total = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END || stream.avail_in > 0) {
    if (status == Z_STREAM_END) {
      // Another member follows.
      if (inflateReset(&stream) != Z_OK) break;
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = kChunkBytes;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const qint64 produced = kChunkBytes - stream.avail_out;
    total += produced;
    if (total > maxBytes) break;
    if (produced > 0) sink(chunk, produced);
    if (status == Z_OK && produced == 0 && stream.avail_in == 0) break;  // truncated
  }
  const bool complete = status == Z_STREAM_END && stream.avail_in == 0 && total <= maxBytes;
  inflateEnd(&stream);
  return complete ? total : -1;
}

}  // namespace

bool UnZipGzip(const QByteArray& gzip, QByteArray& out, qint64 maxBytes) {
  out.clear();
  if (gzip.isEmpty() || maxBytes < 0) return false;
  // First count, then keep: a bomb costs nothing but the time to inflate up to the bound.
  const qint64 size = inflateAll(gzip, qMin<qint64>(maxBytes, INT_MAX), [](const char*, qint64) {});
  if (size < 0) return false;
  QByteArray result;
  result.reserve(static_cast<int>(size));
  inflateAll(gzip, size, [&result](const char* bytes, qint64 count) { result.append(bytes, static_cast<int>(count)); });
  out = result;
  return true;
}

}  // namespace zip
}  // namespace KsUtility
