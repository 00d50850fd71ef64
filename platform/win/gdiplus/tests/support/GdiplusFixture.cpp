/*
 * Starts and stops GDI+ through one shared start-up token, gives tests a 32-bit DIB section drawn
 * through a GDI+ Graphics, and converts images to and from encoded bytes. StartGdiplus and
 * StopGdiplus share the token, so repeated starts do nothing until a stop clears it. A Canvas
 * builds its Graphics in its constructor, so GDI+ must already be running, as GdiplusTest::SetUp
 * arranges. InkOf measures the nonzero-alpha area of an image, such as one copied from a canvas.
 */
#include "support/GdiplusFixture.h"

#include <cstring>

#include <QBuffer>

#include "com/Stream.h"

namespace gdiplus_testing {

namespace {

// Zero means GDI+ is not running; any other value is the token that GdiplusShutdown needs.
ULONG_PTR g_token = 0;

}  // namespace

void StartGdiplus() {
  if (g_token != 0) return;
  const Gdiplus::GdiplusStartupInput input {1, nullptr, FALSE, FALSE};
  ASSERT_EQ(GdiplusStartup(&g_token, &input, nullptr), Gdiplus::Ok);
}

void StopGdiplus() {
  if (g_token == 0) return;
  GdiplusShutdown(g_token);
  // Clearing the token lets a later StartGdiplus run start-up again instead of returning early.
  g_token = 0;
}

Canvas::Canvas(int width, int height) : m_width(width), m_height(height) {
  m_dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // At 32 bits per pixel each row is exactly width * 4 bytes with no padding, which pixel() and
  // image() rely on when they index m_bits.
  m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
  // The DIB must stay selected into the DC for the Graphics to draw into it; the old object is
  // kept so the destructor can put it back.
  m_previous = SelectObject(m_dc, m_bitmap);
  EXPECT_EQ(GdipCreateFromHDC(m_dc, &m_graphics), Gdiplus::Ok);
}

Canvas::~Canvas() {
  GdipDeleteGraphics(m_graphics);
  // A bitmap still selected into a DC cannot be deleted, so the previous object is restored first;
  // the Graphics is deleted before either, while its DC is still valid.
  SelectObject(m_dc, m_previous);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

std::uint32_t Canvas::pixel(int x, int y) const {
  return static_cast<const std::uint32_t*>(m_bits)[y * m_width + x];
}

QImage Canvas::image() const {
  // The QImage only wraps m_bits; copy() gives it its own pixels so it outlives the canvas and
  // later drawing does not change it.
  return QImage(static_cast<const uchar*>(m_bits), m_width, m_height, m_width * 4, QImage::Format_ARGB32_Premultiplied)
      .copy();
}

std::string EncodedImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed save is recorded but not fatal, so the result may then be empty.
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

GpStatus BitmapFromBytes(const std::string& bytes, GpBitmap** bitmap) {
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
  // The stream takes ownership of the block and frees it on its last Release, so no GlobalFree
  // follows.
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  const GpStatus status = GdipCreateBitmapFromStream(stream, bitmap);
  stream->Release();
  return status;
}

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      if (alpha == 0) continue;
      // The union with the initially null QRect starts from the first inked pixel: ink at (2,3)
      // and (5,1) gives x 2..5 and y 1..3.
      ink.bounds |= QRect(x, y, 1, 1);
      ink.maxAlpha = std::max(ink.maxAlpha, alpha);
    }
  }
  return ink;
}

}  // namespace gdiplus_testing
