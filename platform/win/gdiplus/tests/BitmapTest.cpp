/*
 * Exercises loading bitmaps and the image queries built on them. PNG, BMP and JPEG load as one
 * page, while a GIF loads as frames over time with one delay each, and the selected frame is the
 * one drawing reads and writes. Bitmaps come from bytes, files, streams or caller memory. Every
 * failing case must return its status and leave the out-pointer null, which the tests check by
 * presetting it to 1. The fixture's helpers read back the delay property, the only frame
 * dimension, and pixel (0, 0) as drawn onto a 1×1 canvas.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "GifWriter.h"
#include "testing/TempHome.h"
#include "kernel/TextConversion.h"
#include "support/GdiplusFixture.h"

using namespace Gdiplus;
using gdiplus_testing::BitmapFromBytes;
using gdiplus_testing::Canvas;
using gif_testing::FilledFrame;
using gif_testing::MakeGif;

namespace {

class BitmapTest : public gdiplus_testing::GdiplusTest {
 protected:
  // Asks for the size first, then reads into 64-bit words so the PropertyItem is aligned; rounding
  // up keeps every byte, so 20 bytes need 3 words. The size check shows the values follow the
  // header inside that one buffer.
  static std::vector<LONG> Delays(GpBitmap* bitmap) {
    UINT size = 0;
    EXPECT_EQ(GdipGetPropertyItemSize(bitmap, PropertyTagFrameDelay, &size), Ok);
    std::vector<std::uint64_t> buffer((size + 7) / 8);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    EXPECT_EQ(GdipGetPropertyItem(bitmap, PropertyTagFrameDelay, size, item), Ok);
    EXPECT_EQ(item->id, PropertyTagFrameDelay);
    EXPECT_EQ(item->type, PropertyTagTypeLong);
    EXPECT_EQ(size, sizeof(PropertyItem) + item->length);
    const LONG* values = static_cast<const LONG*>(item->value);
    return std::vector<LONG>(values, values + item->length / sizeof(LONG));
  }
  // Expects exactly one frame dimension and returns it, so a test can check which dimension the
  // format got.
  static GUID Dimension(GpBitmap* bitmap) {
    UINT count = 0;
    EXPECT_EQ(GdipImageGetFrameDimensionsCount(bitmap, &count), Ok);
    EXPECT_EQ(count, 1u);
    GUID dimension {};
    EXPECT_EQ(GdipImageGetFrameDimensionsList(bitmap, &dimension, 1), Ok);
    return dimension;
  }
  // Draws source pixel (0, 0) one to one onto a fresh 1×1 canvas, so tests can compare the result
  // with premultiplied values.
  static std::uint32_t DrawnPixel(GpBitmap* bitmap) {
    Canvas canvas(1, 1);
    GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 1, 1, 0, 0, 1, 1, UnitPixel, nullptr, nullptr, nullptr);
    return canvas.pixel(0, 0);
  }
};

// The CRC-32 that PNG chunks carry, computed bit by bit without a table: 0u - (crc & 1u) is all
// ones only when the low bit is set, so the polynomial is XORed in only then.
std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the most significant byte first, as PNG stores integers; 20000 becomes 00 00 4E 20.
void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A real PNG whose header claims another size (with a correct checksum).
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  QImage one(1, 1, QImage::Format_ARGB32);
  one.fill(Qt::red);
  std::string png = gdiplus_testing::EncodedImage(one, "PNG");
  // The 8 signature bytes and the 4-byte IHDR length put the chunk type at 12, the width at 16 and
  // the height at 20. Its 13 data bytes end at 29, where the CRC over type and data (4 + 13 = 17
  // bytes) sits.
  constexpr std::size_t kWidth = 16;
  constexpr std::size_t kChunkType = 12;
  constexpr std::size_t kCrc = 29;
  PutBigEndian(png, kWidth, width);
  PutBigEndian(png, kWidth + 4, height);
  PutBigEndian(png, kCrc, Crc32(reinterpret_cast<const unsigned char*>(png.data()) + kChunkType, 17));
  return png;
}

// Palette indices 0 to 3 with delays 30, 20, 0 and 50; a later test expects the indices to draw
// red, green, blue and white.
std::string FourFrameGif() {
  return MakeGif(2, 2, {FilledFrame(2, 2, 0, 30), FilledFrame(2, 2, 1, 20), FilledFrame(2, 2, 2, 0),
                        FilledFrame(2, 2, 3, 50)});
}

TEST_F(BitmapTest, PngHasOnePageAndNoDelays) {
  QImage image(5, 3, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 255, 128));
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(BitmapFromBytes(gdiplus_testing::EncodedImage(image, "PNG"), &bitmap), Ok);
  UINT width = 0;
  UINT height = 0;
  ASSERT_EQ(GdipGetImageWidth(bitmap, &width), Ok);
  ASSERT_EQ(GdipGetImageHeight(bitmap, &height), Ok);
  EXPECT_EQ(width, 5u);
  EXPECT_EQ(height, 3u);
  const GUID dimension = Dimension(bitmap);
  EXPECT_TRUE(IsEqualGUID(dimension, FrameDimensionPage));
  UINT frames = 0;
  ASSERT_EQ(GdipImageGetFrameCount(bitmap, &dimension, &frames), Ok);
  EXPECT_EQ(frames, 1u);
  // A PNG has no time dimension, so a frame count by time fails; page 1 cannot be selected because
  // only page 0 exists.
  EXPECT_EQ(GdipImageGetFrameCount(bitmap, &FrameDimensionTime, &frames), InvalidParameter);
  EXPECT_EQ(GdipImageSelectActiveFrame(bitmap, &dimension, 0), Ok);
  EXPECT_EQ(GdipImageSelectActiveFrame(bitmap, &dimension, 1), InvalidParameter);
  UINT size = 0;
  EXPECT_EQ(GdipGetPropertyItemSize(bitmap, PropertyTagFrameDelay, &size), PropertyNotFound);
  // Alpha 0x80 over full blue premultiplies blue to 255 × 128 / 255 = 128, giving 0x80000080.
  EXPECT_EQ(DrawnPixel(bitmap), 0x80000080u) << "loaded premultiplied";
  GdipDisposeImage(bitmap);
}

TEST_F(BitmapTest, GifDelaysReadBackAsStoredOnePerFrame) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(BitmapFromBytes(FourFrameGif(), &bitmap), Ok);
  const GUID dimension = Dimension(bitmap);
  EXPECT_TRUE(IsEqualGUID(dimension, FrameDimensionTime));
  UINT frames = 0;
  ASSERT_EQ(GdipImageGetFrameCount(bitmap, &dimension, &frames), Ok);
  EXPECT_EQ(frames, 4u);
  EXPECT_EQ(Delays(bitmap), (std::vector<LONG> {30, 20, 0, 50}));

  UINT size = 0;
  ASSERT_EQ(GdipGetPropertyItemSize(bitmap, PropertyTagFrameDelay, &size), Ok);
  // The buffer is far larger than needed, but a size one byte short of the reported one must still
  // be refused.
  std::vector<std::uint64_t> buffer(size);
  EXPECT_EQ(GdipGetPropertyItem(bitmap, PropertyTagFrameDelay, size - 1, reinterpret_cast<PropertyItem*>(buffer.data())),
            InvalidParameter);
  EXPECT_EQ(GdipGetPropertyItemSize(bitmap, 0x5101, &size), PropertyNotFound);
  GdipDisposeImage(bitmap);
}

TEST_F(BitmapTest, FrameWithoutAControlBlockHasNoDelay) {
  GpBitmap* bitmap = nullptr;
  // Here a delay of -1 makes the frame without a control block, and that frame reads back with
  // delay 0.
  ASSERT_EQ(BitmapFromBytes(MakeGif(1, 1, {FilledFrame(1, 1, 0, -1), FilledFrame(1, 1, 1, 7)}), &bitmap), Ok);
  EXPECT_EQ(Delays(bitmap), (std::vector<LONG> {0, 7}));
  GdipDisposeImage(bitmap);
}

TEST_F(BitmapTest, SelectedFrameIsTheOneDrawnAndDrawnInto) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(BitmapFromBytes(FourFrameGif(), &bitmap), Ok);
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (UINT frame : {0u, 2u, 1u, 3u}) {
    ASSERT_EQ(GdipImageSelectActiveFrame(bitmap, &FrameDimensionTime, frame), Ok);
    EXPECT_EQ(DrawnPixel(bitmap), colours[frame]) << frame;
  }
  // Frame 4 is past the last of four frames, and a GIF has no page dimension.
  EXPECT_EQ(GdipImageSelectActiveFrame(bitmap, &FrameDimensionTime, 4), InvalidParameter);
  EXPECT_EQ(GdipImageSelectActiveFrame(bitmap, &FrameDimensionPage, 0), InvalidParameter);
  GdipDisposeImage(bitmap);
}

TEST_F(BitmapTest, TransparentGifFramesAreComposedAsShownAndKeptApart) {
  gif_testing::GifFrame clear = FilledFrame(2, 2, 3, 10);
  clear.transparent = 3;
  gif_testing::GifFrame over = FilledFrame(2, 2, 1, 10);
  over.transparent = 1;
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(BitmapFromBytes(MakeGif(2, 2, {clear, FilledFrame(2, 2, 0, 10), over}), &bitmap), Ok);
  // A transparent pixel is 0 premultiplied, whatever colour its index has; a frame of transparent
  // pixels shows the one before it; and each frame keeps its own pixels.
  const std::uint32_t expected[] = {0x00000000, 0xFFFF0000, 0xFFFF0000};
  // Frame 0 is visited again last: after frame 2 showed frame 1's red through its transparent
  // pixels, frame 0 must still read back as 0.
  for (UINT frame : {0u, 1u, 2u, 0u}) {
    ASSERT_EQ(GdipImageSelectActiveFrame(bitmap, &FrameDimensionTime, frame), Ok);
    EXPECT_EQ(DrawnPixel(bitmap), expected[frame]) << frame;
  }
  GdipDisposeImage(bitmap);
}

TEST_F(BitmapTest, FilesLoadByPathAndMissingOnesFail) {
  ks_testing::TempHome home;
  const std::string path = (home.path() / "picture.png").string();
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::green);
  std::ofstream(path, std::ios::binary) << gdiplus_testing::EncodedImage(image, "PNG");
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromFile(winport::Utf8ToUtf16(path).c_str(), &bitmap), Ok);
  UINT width = 0;
  GdipGetImageWidth(bitmap, &width);
  EXPECT_EQ(width, 4u);
  GdipDisposeImage(bitmap);
  bitmap = reinterpret_cast<GpBitmap*>(1);
  EXPECT_EQ(GdipCreateBitmapFromFile(winport::Utf8ToUtf16((home.path() / "missing.png").string()).c_str(), &bitmap),
            InvalidParameter);
  EXPECT_EQ(bitmap, nullptr);
}

TEST_F(BitmapTest, OtherFormatsDecodeToo) {
  QImage image(3, 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (const char* format : {"BMP", "JPEG"}) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(BitmapFromBytes(gdiplus_testing::EncodedImage(image, format), &bitmap), Ok) << format;
    UINT height = 0;
    GdipGetImageHeight(bitmap, &height);
    EXPECT_EQ(height, 3u) << format;
    GdipDisposeImage(bitmap);
  }
}

TEST_F(BitmapTest, BrokenOversizedAndForeignDataFailWithoutABitmap) {
  struct Case {
    const char* what;
    std::string bytes;
    GpStatus expected;
  };
  // Five frames on a 4096×4096 canvas come to 5 × 4096 × 4096 × 4 bytes = 320 MiB, which must give
  // OutOfMemory; a lone 4096×4096 PNG (64 MiB) is instead expected to fail as cut short.
  std::vector<gif_testing::GifFrame> tinyFrames(5, FilledFrame(1, 1, 0, 10));
  gif_testing::GifFrame farFrame = FilledFrame(1, 1, 0, 10);
  // A left edge at 16384 pushes the frame past the largest size accepted, even though the screen
  // is only 1×1.
  farFrame.left = 16384;
  // Only the first 8 bytes of this, the signature, are used as a case.
  const std::string png = PngClaiming(1, 1);
  const Case cases[] = {
      {"garbage", std::string(300, '\x5A'), InvalidParameter},
      {"single byte", "\x89", InvalidParameter},
      {"PNG signature only", png.substr(0, 8), InvalidParameter},
      {"XPM text", "/* XPM */\nstatic char* x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n", InvalidParameter},
      {"GIF without frames", MakeGif(4, 4, {}), InvalidParameter},
      {"GIF wider than 16384", MakeGif(16385, 1, {FilledFrame(1, 1, 0, 0)}), InvalidParameter},
      {"GIF frame beyond 16384", MakeGif(1, 1, {farFrame}), InvalidParameter},
      {"GIF of 320 MiB in frames", MakeGif(4096, 4096, tinyFrames), OutOfMemory},
      {"GIF of 300000 tiny frames", MakeGif(1, 1, std::vector<gif_testing::GifFrame>(300000, FilledFrame(1, 1, 0, 1))),
       OutOfMemory},
      {"PNG taller than 16384", PngClaiming(1, 20000), InvalidParameter},
      {"PNG of 309 MiB", PngClaiming(9000, 9000), OutOfMemory},
      {"PNG of 64 MiB, cut short", PngClaiming(4096, 4096), InvalidParameter},
  };
  for (const Case& c : cases) {
    GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(BitmapFromBytes(c.bytes, &bitmap), c.expected) << c.what;
    EXPECT_EQ(bitmap, nullptr) << c.what;
  }
}

TEST_F(BitmapTest, EveryTruncationOfAnImageFailsOrDecodesSafely) {
  QImage image(6, 4, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30, 220));
  for (const std::string& whole : {FourFrameGif(), gdiplus_testing::EncodedImage(image, "PNG")}) {
    // Every proper prefix, from 1 byte up to one byte short of the whole file.
    for (std::size_t length = 1; length < whole.size(); ++length) {
      GpBitmap* bitmap = nullptr;
      const GpStatus status = BitmapFromBytes(whole.substr(0, length), &bitmap);
      if (status != Ok) {
        EXPECT_EQ(status, InvalidParameter) << length;
        EXPECT_EQ(bitmap, nullptr);
        continue;
      }
      // What a decoder takes from a file cut short must still be a whole bitmap.
      UINT width = 0;
      GdipGetImageWidth(bitmap, &width);
      EXPECT_GT(width, 0u);
      UINT size = 0;
      if (GdipGetPropertyItemSize(bitmap, PropertyTagFrameDelay, &size) == Ok) {
        UINT frames = 0;
        GdipImageGetFrameCount(bitmap, &FrameDimensionTime, &frames);
        // When delays exist there must be one LONG per decoded frame, even if the decoder kept
        // fewer frames than the file had.
        EXPECT_EQ(size, sizeof(PropertyItem) + frames * sizeof(LONG)) << length;
      }
      DrawnPixel(bitmap);
      GdipDisposeImage(bitmap);
    }
  }
}

TEST_F(BitmapTest, StreamIsReadFromItsCurrentPosition) {
  const std::string gif = FourFrameGif();
  const std::string prefixed = "junk" + gif;
  // GMEM_FIXED makes the handle the memory's own address, so memcpy can write through it; TRUE
  // hands the block to the stream to free on its last Release.
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, prefixed.size());
  std::memcpy(block, prefixed.data(), prefixed.size());
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  // Skips the four bytes of "junk", so decoding must start where the stream stands.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER {4}, STREAM_SEEK_SET, nullptr), S_OK);
  GpBitmap* bitmap = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromStream(stream, &bitmap), Ok);
  EXPECT_EQ(stream->Release(), 0u) << "the bitmap keeps no reference: it decoded everything";
  GdipDisposeImage(bitmap);
  EXPECT_EQ(GdipCreateBitmapFromStream(nullptr, &bitmap), InvalidParameter);
}

TEST_F(BitmapTest, MemoryBitmapsStartTransparentOrDrawOnTheCallersPixels) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  EXPECT_EQ(DrawnPixel(bitmap), 0u);
  GdipDisposeImage(bitmap);

  std::vector<std::uint32_t> pixels(4, 0);
  // Stride 8 is 2 pixels of 4 bytes each, so the rows of the caller's vector are packed back to
  // back.
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()), &bitmap),
            Ok);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Ok);
  ASSERT_EQ(GdipGraphicsClear(graphics, 0xFF112233), Ok);
  GdipDeleteGraphics(graphics);
  // Index 3 is row 1, column 1, the last pixel.
  EXPECT_EQ(pixels[3], 0xFF112233u);
  GdipDisposeImage(bitmap);

  struct Case {
    INT width, height, stride;
    PixelFormat format;
    bool withMemory;
    GpStatus expected;
  };
  // 9000 × 9000 × 4 bytes is about 309 MiB and must give OutOfMemory; 16385 is over the width
  // limit; with caller memory ARGB gives NotImplemented, and a stride of 6 cannot hold two 4-byte
  // pixels.
  const Case cases[] = {
      {0, 2, 0, PixelFormat32bppARGB, false, InvalidParameter},
      {2, -1, 0, PixelFormat32bppARGB, false, InvalidParameter},
      {16385, 1, 0, PixelFormat32bppARGB, false, InvalidParameter},
      {9000, 9000, 0, PixelFormat32bppPARGB, false, OutOfMemory},
      {2, 2, 0, 0x00021808 /* 24bpp RGB */, false, InvalidParameter},
      {2, 2, 8, PixelFormat32bppARGB, true, NotImplemented},
      {2, 2, 6, PixelFormat32bppPARGB, true, InvalidParameter},
  };
  for (const Case& c : cases) {
    bitmap = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(GdipCreateBitmapFromScan0(c.width, c.height, c.stride, c.format,
                                        c.withMemory ? reinterpret_cast<BYTE*>(pixels.data()) : nullptr, &bitmap),
              c.expected)
        << c.width << "x" << c.height;
    EXPECT_EQ(bitmap, nullptr);
  }
}

}  // namespace
