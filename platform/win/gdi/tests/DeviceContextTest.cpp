#include <gtest/gtest.h>

#include <cstring>

#include "base/LastError.h"
#include "base/ErrorCodes.h"
#include "gdi/DeviceSurface.h"
#include "gdi/Gdi.h"

namespace {

// Only the fields GDI reads are set; the rest stay zero. bits defaults to 32 because that is the
// only depth CreateDIBSection accepts.
BITMAPINFO InfoFor(int width, int height, WORD bits = 32) {
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A memory DC with a DIB of the given size selected, freed at the end of the test.
struct BufferDc {
  // Nothing here is checked; tests that need a valid bitmap assert on it themselves.
  BufferDc(int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    const BITMAPINFO info = InfoFor(width, height);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous = SelectObject(dc, bitmap);
  }
  // The previous bitmap is put back first because DeleteObject refuses a bitmap that is still
  // selected into a DC.
  ~BufferDc() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The rows are top-down with a stride of width * 4, so pixel (x, y) is at index y * width + x.
  std::uint32_t* pixels() { return static_cast<std::uint32_t*>(bits); }

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  void* bits = nullptr;
};

// Its stride is width * 4 bytes over 32-bit pixels, matching a DIB of the same size.
class RecordingTarget : public winport::DcTarget {
 public:
  RecordingTarget(int width, int height) : m_pixels(static_cast<std::size_t>(width * height)), m_width(width), m_height(height) {}
  winport::PixelSurface surface() override {
    return {reinterpret_cast<std::uint8_t*>(m_pixels.data()), m_width, m_height, m_width * 4};
  }
  void changed(const RECT& rect) override { changes.push_back(rect); }

  std::vector<std::uint32_t> m_pixels;
  std::vector<RECT> changes;
  int m_width;
  int m_height;
};

}  // namespace

// Both 3 and -3 give a surface 3 rows high with a stride of 4 * 4 = 16 bytes, and the same 12
// pixels the DIB section handed back.
TEST(DeviceContextTest, DibSectionStartsZeroedWhateverTheHeightSign) {
  for (int height : {3, -3}) {
    BufferDc buffer(4, height);
    ASSERT_NE(buffer.bitmap, nullptr);
    const winport::PixelSurface surface = winport::SurfaceOfDc(buffer.dc);
    EXPECT_EQ(surface.width, 4);
    EXPECT_EQ(surface.height, 3);
    EXPECT_EQ(surface.stride, 16);
    EXPECT_EQ(static_cast<void*>(surface.bits), buffer.bits);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer.pixels()[i], 0u);
  }
}

TEST(DeviceContextTest, RefusesDibsThatAreNot32BitsPerPixel) {
  const BITMAPINFO info = InfoFor(4, 4, 24);
  // bits starts as a non-null dummy so the test can see that a refused call clears it to null.
  void* bits = reinterpret_cast<void*>(1);
  SetLastError(0);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DeviceContextTest, FreshMemoryDcHasNoSurfaceAndReturnsItsStandInBitmap) {
  const HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(winport::SurfaceOfDc(dc).empty());
  const BITMAPINFO info = InfoFor(2, 2);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  const HGDIOBJ standIn = SelectObject(dc, bitmap);
  ASSERT_NE(standIn, nullptr);
  EXPECT_FALSE(DeleteObject(standIn));
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is still in use";
  EXPECT_EQ(SelectObject(dc, standIn), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(DeviceContextTest, BitmapIsSelectedIntoOneDcAtATime) {
  BufferDc first(2, 2);
  const HDC second = CreateCompatibleDC(nullptr);
  // first.bitmap is still selected into first.dc, so selecting it anywhere else is refused.
  EXPECT_EQ(SelectObject(second, first.bitmap), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteDC(second);
}

TEST(DeviceContextTest, BitBltCopiesTheOverlapOnly) {
  BufferDc source(4, 4);
  BufferDc target(4, 4);
  // Pixel i holds i + 1 with full alpha, so a 0 in the target means the pixel was never written.
  for (int i = 0; i < 16; ++i) source.pixels()[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);

  // Source (1, 1) onto target (2, 2), asked for 4x4: only a 2x2 block fits.
  ASSERT_TRUE(BitBlt(target.dc, 2, 2, 4, 4, source.dc, 1, 1, SRCCOPY));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The copy is clipped to min(4 - 2, 4 - 1) = 2 in each direction. Target (x, y) receives
      // source (x - 1, y - 1): for example, target (2, 2) gets source index 5, whose value is 6.
      const std::uint32_t expected =
          (x >= 2 && y >= 2) ? (0xFF000000u | static_cast<std::uint32_t>((y - 1) * 4 + (x - 1) + 1)) : 0u;
      EXPECT_EQ(target.pixels()[y * 4 + x], expected) << x << "," << y;
    }
  }
}

TEST(DeviceContextTest, BitBltIntoATargetDcReportsTheChangedRectangle) {
  BufferDc source(3, 3);
  for (int i = 0; i < 9; ++i) source.pixels()[i] = 0x80402010u;
  auto target = std::make_shared<RecordingTarget>(5, 5);
  const HDC dc = winport::CreateTargetDc(target);

  // A destination x of -1 clips the first source column. Target columns 0..1 receive source
  // columns 1..2, and rows 1..3 are written. That gives the rectangle (0, 1, 2, 4), and target (2,
  // 1) stays 0.
  ASSERT_TRUE(BitBlt(dc, -1, 1, 3, 3, source.dc, 0, 0, SRCCOPY));
  ASSERT_EQ(target->changes.size(), 1u);
  EXPECT_EQ(target->changes[0].left, 0);
  EXPECT_EQ(target->changes[0].top, 1);
  EXPECT_EQ(target->changes[0].right, 2);
  EXPECT_EQ(target->changes[0].bottom, 4);
  EXPECT_EQ(target->m_pixels[1 * 5 + 0], 0x80402010u);
  EXPECT_EQ(target->m_pixels[1 * 5 + 2], 0u);
  EXPECT_EQ(winport::TargetOfDc(dc), target);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeviceContextTest, BitBltRefusesOtherOperationsAndUnknownDcs) {
  BufferDc buffer(2, 2);
  // Any raster operation other than SRCCOPY is refused. 0x4 lies below the first handle the object
  // table issues, so it names no DC.
  EXPECT_FALSE(BitBlt(buffer.dc, 0, 0, 2, 2, buffer.dc, 0, 0, 0x00EE0086));
  EXPECT_FALSE(BitBlt(buffer.dc, 0, 0, 2, 2, reinterpret_cast<HDC>(0x4), 0, 0, SRCCOPY));
}

TEST(DeviceContextTest, RoundRectRegionKeepsItsShapeInOrderUntilDeleted) {
  struct Case {
    int left, top, right, bottom, ellipseWidth, ellipseHeight;
    winport::RoundRectShape expected;
  };
  // The third case shows both limits: the ellipse width -6 becomes 6, and a height of 30 is cut to
  // the rectangle's 8. In the last case the most negative int has no positive counterpart, so its
  // size becomes 2147483647.
  const Case cases[] = {
      {0, 0, 10, 8, 4, 4, {0, 0, 10, 8, 4, 4}},
      {10, 8, 0, 0, 4, 4, {0, 0, 10, 8, 4, 4}},         // corners given the other way round
      {0, 0, 10, 8, -6, 30, {0, 0, 10, 8, 6, 8}},       // ellipse within the rectangle
      {-2147483647 - 1, 0, 2147483647, 1, -2147483647 - 1, 0, {-2147483647 - 1, 0, 2147483647, 1, 2147483647, 0}},
  };
  for (const Case& c : cases) {
    const HRGN region = CreateRoundRectRgn(c.left, c.top, c.right, c.bottom, c.ellipseWidth, c.ellipseHeight);
    ASSERT_NE(region, nullptr);
    winport::RoundRectShape shape;
    ASSERT_TRUE(winport::ShapeOfRegion(region, &shape));
    EXPECT_EQ(shape.left, c.expected.left);
    EXPECT_EQ(shape.top, c.expected.top);
    EXPECT_EQ(shape.right, c.expected.right);
    EXPECT_EQ(shape.bottom, c.expected.bottom);
    EXPECT_EQ(shape.ellipseWidth, c.expected.ellipseWidth);
    EXPECT_EQ(shape.ellipseHeight, c.expected.ellipseHeight);
    EXPECT_TRUE(DeleteObject(region));
    // Once deleted, the handle no longer resolves to a shape, and a second delete fails.
    EXPECT_FALSE(winport::ShapeOfRegion(region, &shape));
    EXPECT_FALSE(DeleteObject(region));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST(DeviceContextTest, HeldSurfaceOutlivesItsDeletedBitmap) {
  const HDC dc = CreateCompatibleDC(nullptr);
  winport::HeldSurface held;
  ASSERT_TRUE(winport::HoldSurfaceOfDc(dc, &held));
  EXPECT_TRUE(held.surface.empty()) << "the stand-in bitmap has no pixels";

  const BITMAPINFO info = InfoFor(3, 2);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  const HGDIOBJ standIn = SelectObject(dc, bitmap);
  ASSERT_TRUE(winport::HoldSurfaceOfDc(dc, &held));
  ASSERT_FALSE(held.surface.empty());
  EXPECT_EQ(held.surface.width, 3);
  SelectObject(dc, standIn);
  ASSERT_TRUE(DeleteObject(bitmap));
  // The pixels are still there for whoever held them (ASan would report otherwise).
  held.surface.bits[5 * 4 + 3] = 0xFF;
  EXPECT_TRUE(DeleteDC(dc));
  // After DeleteDC the handle is gone, so holding fails.
  EXPECT_FALSE(winport::HoldSurfaceOfDc(dc, &held));
}

TEST(DeviceContextTest, HeldSurfaceOfATargetDcIsTheTargets) {
  auto target = std::make_shared<RecordingTarget>(4, 4);
  const HDC dc = winport::CreateTargetDc(target);
  winport::HeldSurface held;
  // For a target DC, the keeper is the target object itself, which owns the pixels.
  ASSERT_TRUE(winport::HoldSurfaceOfDc(dc, &held));
  EXPECT_EQ(static_cast<void*>(held.surface.bits), static_cast<void*>(target->m_pixels.data()));
  EXPECT_EQ(held.keeper, target);
  DeleteDC(dc);
}
