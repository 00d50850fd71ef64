/*
 * Builds GIF89a bytes in memory: a header with a fixed four-entry global palette, then for each
 * frame an optional graphic control block, an image descriptor and LZW data, then the trailer.
 * MakeGif calls Compressed for each frame's indices and cuts the result into length-prefixed
 * sub-blocks. FilledFrame produces a frame whose indices are all one colour, ready for MakeGif.
 */
#include "GifWriter.h"

namespace gif_testing {

namespace {

constexpr int kCodeBits = 3;     // four colours, a clear code and an end code
constexpr unsigned kClear = 4;
constexpr unsigned kEnd = 5;

// Writes GIF's 16-bit little-endian fields: 300 is written as the bytes 44 and 1.
void PutWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// LZW that never grows its table: a clear code before every pixel keeps codes at three bits.
std::string Compressed(const std::vector<std::uint8_t>& pixels) {
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  // Packs codes least significant bit first. Pixel 1 gives clear 4 (buffer 4, 3 bits), then 1
  // (buffer 12, 6 bits), then the next clear adds 4 << 6 to make 268 over 9 bits, so byte 12 is
  // emitted and 1 bit carries over.
  auto put = [&](unsigned code) {
    buffer |= code << bits;
    bits += kCodeBits;
    while (bits >= 8) {
      bytes += static_cast<char>(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  };
  for (std::uint8_t pixel : pixels) {
    put(kClear);
    put(pixel & 3u);
  }
  put(kEnd);
  // Flushes the bits of a partial last byte; the unused high bits stay zero.
  if (bits > 0) bytes += static_cast<char>(buffer & 0xFF);
  return bytes;
}

}  // namespace

GifFrame FilledFrame(int width, int height, std::uint8_t colour, int delay) {
  GifFrame frame;
  frame.width = width;
  frame.height = height;
  // Multiplying as size_t keeps a large width times height from overflowing int.
  frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
  frame.delay = delay;
  return frame;
}

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames) {
  std::string out = "GIF89a";
  PutWord(out, screenWidth);
  PutWord(out, screenHeight);
  out += static_cast<char>(0x81);  // global colour table of 4 entries
  out += '\0';
  out += '\0';
  const unsigned char palette[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  out.append(reinterpret_cast<const char*>(palette), sizeof palette);
  for (const GifFrame& frame : frames) {
    // The transparency flag and index live only in this block, so a frame with a negative delay
    // cannot be transparent.
    if (frame.delay >= 0) {
      out += "\x21\xF9\x04";
      out += static_cast<char>(frame.transparent >= 0 ? 0x01 : 0x00);  // no disposal; transparency
      PutWord(out, frame.delay);
      out += static_cast<char>(frame.transparent >= 0 ? frame.transparent : 0);
      out += '\0';
    }
    out += '\x2C';
    PutWord(out, frame.left);
    PutWord(out, frame.top);
    PutWord(out, frame.width);
    PutWord(out, frame.height);
    out += '\0';
    out += '\x02';  // LZW minimum code size
    const std::string data = Compressed(frame.pixels);
    // Image data goes out in sub-blocks of at most 255 bytes, each led by its length: 600 data
    // bytes become blocks of 255, 255 and 90, and the zero byte below ends the list.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t size = std::min<std::size_t>(255, data.size() - at);
      out += static_cast<char>(size);
      out.append(data, at, size);
    }
    out += '\0';
  }
  // The trailer byte ends the file after the last frame.
  out += '\x3B';
  return out;
}

}  // namespace gif_testing
