/*
 * Builds gzip members with zlib at test time. deflateChunks takes input one chunk at a time from a
 * callback and collects deflate's output. GzipOf uses it to compress a given buffer, and
 * GzipOfZeros to compress a count of zeros while holding at most 1 MiB of them.
 */
#include "support/GzipData.h"

#include <zlib.h>

#include <cstring>

namespace ks_test_bombs {
namespace {

// Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib wrapper.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr int kMemoryLevel = 8;
constexpr qint64 kChunkBytes = 1024 * 1024;

// Deflates count bytes handed out chunk by chunk by next (at most kChunkBytes each).
template <class Next>
QByteArray deflateChunks(qint64 count, Next next) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // If init fails, the result is an empty array.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  QByteArray out;
  char buffer[64 * 1024];
  qint64 left = count;
  int flush = Z_NO_FLUSH;
  // The outer loop runs at least once, so a count of 0 still ends with Z_FINISH and yields a
  // complete empty member.
  do {
    const qint64 take = qMin(left, kChunkBytes);
    const QByteArray chunk = next(take);
    left -= take;
    // The last chunk goes in with Z_FINISH, so deflate ends the stream and writes the trailer.
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    stream.avail_in = static_cast<uInt>(chunk.size());
    // A full output buffer means more output may be pending, so deflate is called again until it
    // leaves room.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, static_cast<int>(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

}  // namespace

QByteArray GzipOf(const QByteArray& bytes) {
  qint64 at = 0;
  // at tracks how far into bytes the earlier chunks reached.
  return deflateChunks(bytes.size(), [&](qint64 take) {
    const QByteArray chunk = bytes.mid(static_cast<int>(at), static_cast<int>(take));
    at += take;
    return chunk;
  });
}

QByteArray GzipOfZeros(qint64 count) {
  // One block of zeros, at most 1 MiB, serves every chunk; left(take) trims it for a short last
  // chunk.
  const QByteArray zeros(static_cast<int>(qMin(count, kChunkBytes)), '\0');
  return deflateChunks(count, [&](qint64 take) { return zeros.left(static_cast<int>(take)); });
}

}  // namespace ks_test_bombs
