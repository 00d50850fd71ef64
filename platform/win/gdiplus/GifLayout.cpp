/*
 * Reads a GIF's block structure without decoding any pixels. It checks the signature, reads the
 * logical screen size, then walks extension and image blocks in order, giving each image the delay
 * from the graphic control extension before it and growing the canvas to cover each image's
 * rectangle. The bounded Reader returns 0 for any read past the end and flags itself exhausted, so
 * a truncated file ends the loop and keeps only the images whose descriptor was read whole.
 */
#include "gdiplus/GifLayout.h"

#include <algorithm>
#include <cstring>

namespace winport::gdiplus {

namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kGraphicControl = 0xF9;
constexpr int kHeaderSize = 6;
constexpr int kScreenSize = 7;
constexpr unsigned char kColorTableFlag = 0x80;

// Reads bounded by the end of the bytes; a read past it marks the reader exhausted.
class Reader {
 public:
  explicit Reader(const QByteArray& bytes)
      : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(bytes.size()) {}

  bool exhausted() const { return m_exhausted; }
  // Returns 0 once exhausted, so callers test exhausted() rather than trusting the value.
  int byte() {
    if (!need(1)) return 0;
    return m_data[m_at++];
  }
  int word() {
    if (!need(2)) return 0;
    // Little-endian: the bytes 0x10 then 0x02 give 0x0210, which is 528.
    const int value = m_data[m_at] | (m_data[m_at + 1] << 8);
    m_at += 2;
    return value;
  }
  void skip(int count) {
    // A count beyond the remaining bytes marks the reader exhausted and leaves the position
    // unchanged.
    if (need(count)) m_at += count;
  }
  // Data sub-blocks up to and including their 0 terminator.
  void skipSubBlocks() {
    // Each sub-block begins with its length byte, and a zero length ends the chain; an exhausted
    // reader also yields 0, so the loop ends there too.
    for (int size = byte(); size != 0 && !m_exhausted; size = byte()) skip(size);
  }

 private:
  bool need(int count) {
    // Comparing against the remaining bytes, rather than adding count to m_at, keeps a large count
    // from overflowing int.
    if (m_exhausted || count > m_size - m_at) {
      m_exhausted = true;
      return false;
    }
    return true;
  }

  const unsigned char* m_data;
  int m_size;
  int m_at = 0;
  bool m_exhausted = false;
};

// The low three bits N give 2^(N+1) entries of 3 bytes each: N=0 gives 6 bytes, N=7 gives 768.
int ColorTableBytes(int packed) { return (packed & kColorTableFlag) != 0 ? 3 * (2 << (packed & 0x07)) : 0; }

}  // namespace

GifLayout ReadGifLayout(const QByteArray& bytes) {
  GifLayout layout;
  // Shorter than the header plus the screen descriptor, or without either signature, the result
  // keeps isGif false and no delays.
  if (bytes.size() < kHeaderSize + kScreenSize ||
      (std::memcmp(bytes.constData(), "GIF87a", kHeaderSize) != 0 && std::memcmp(bytes.constData(), "GIF89a", kHeaderSize) != 0)) {
    return layout;
  }
  layout.isGif = true;
  Reader reader(bytes);
  reader.skip(kHeaderSize);
  layout.canvasWidth = reader.word();
  layout.canvasHeight = reader.word();
  const int screenFlags = reader.byte();
  reader.skip(2);  // background colour, aspect ratio
  reader.skip(ColorTableBytes(screenFlags));

  // Holds the delay of the latest graphic control extension until the next image takes it, then
  // resets, so an image without its own extension gets 0.
  LONG pendingDelay = 0;
  while (!reader.exhausted()) {
    const int block = reader.byte();
    if (reader.exhausted() || block == kTrailer) break;
    if (block == kExtension) {
      const int label = reader.byte();
      if (label == kGraphicControl) {
        const int size = reader.byte();
        // Reading the flags byte and the delay word and then skipping size-3 bytes leaves the
        // reader at the sub-block chain, whose terminator skipSubBlocks consumes.
        if (size >= 4) {
          reader.byte();  // disposal and transparency flags
          pendingDelay = reader.word();
          reader.skip(size - 3);
        } else {
          reader.skip(size);
        }
      }
      // For any other label, such as comment or application extensions, this skips all of its
      // data.
      reader.skipSubBlocks();
    } else if (block == kImage) {
      const int left = reader.word();
      const int top = reader.word();
      const int width = reader.word();
      const int height = reader.word();
      const int imageFlags = reader.byte();
      // A descriptor cut short adds no image and no delay.
      if (reader.exhausted()) break;
      // A 100x100 screen holding a frame at left 90 with width 20 grows canvasWidth to 110.
      layout.canvasWidth = std::max(layout.canvasWidth, left + width);
      layout.canvasHeight = std::max(layout.canvasHeight, top + height);
      layout.delays.push_back(pendingDelay);
      pendingDelay = 0;
      reader.skip(ColorTableBytes(imageFlags));
      // The image data's sub-blocks follow this byte.
      reader.byte();  // LZW minimum code size
      reader.skipSubBlocks();
    } else {
      break;  // not a GIF block: the rest cannot be read
    }
  }
  return layout;
}

}  // namespace winport::gdiplus
