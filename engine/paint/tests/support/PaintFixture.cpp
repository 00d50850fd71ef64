/*
 * Test support for painting: a fixture that starts GDI+ before each test, a Buffer that owns a
 * memory paint device with a painter over it, and helpers that read painted pixels back as a
 * QImage, as PNG bytes or as summaries such as the inked area and the highest alpha.
 */
#include "support/PaintFixture.h"

#include <QBuffer>

#include "gdi/DeviceSurface.h"
#include "paint/KsGdiplus.h"

namespace paint_testing {

void PaintTest::SetUp() { ASSERT_TRUE(startGdiplus()); }

// m_device is declared before m_painter, so the device exists when the painter gets its address;
// only after that is it sized and begun.
Buffer::Buffer(int width, int height) : m_painter(&m_device) {
  m_device.resize(KsSize(width, height));
  m_device.begin();
}

Buffer::~Buffer() { m_device.end(); }

std::uint32_t Buffer::pixel(int x, int y) const {
  const winport::PixelSurface surface = winport::SurfaceOfDc(m_device.dc());
  // The stride counts bytes, so the row is found by a byte offset before indexing 32-bit pixels; x
  // and y are not checked.
  return reinterpret_cast<const std::uint32_t*>(surface.bits + y * surface.stride)[x];
}

QImage Buffer::image() const {
  const winport::PixelSurface surface = winport::SurfaceOfDc(m_device.dc());
  // copy() detaches the image from the device's bits, which go away with the Buffer.
  return QImage(surface.bits, surface.width, surface.height, surface.stride, QImage::Format_ARGB32_Premultiplied).copy();
}

KsByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return KsByteArray(bytes.constData(), bytes.size());
}

KsByteArray BytesOf(const std::string& text) { return KsByteArray(text.data(), static_cast<int>(text.size())); }

QRect InkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

int MaxAlpha(const QImage& image) {
  int alpha = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
  }
  return alpha;
}

}  // namespace paint_testing
