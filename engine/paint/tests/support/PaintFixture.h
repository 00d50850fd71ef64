#pragma once
// What the paint tests share: GDI+ started once per test program, a back buffer being painted, and
// images made on the spot.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QImage>

#include "core/KsByteArray.h"
#include "paint/KsMemoryPaintDevice.h"
#include "paint/KsPainter.h"

namespace paint_testing {

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A back buffer of the size, begun, with a painter over it; ended at the end of the scope.
class Buffer {
 public:
  Buffer(int width, int height);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  KsMemoryPaintDevice& device() { return m_device; }
  KsPainter& painter() { return m_painter; }
  // Premultiplied 0xAARRGGBB.
  std::uint32_t pixel(int x, int y) const;
  QImage image() const;

 private:
  KsMemoryPaintDevice m_device;
  KsPainter m_painter;
};

// The image as PNG bytes.
KsByteArray PngBytes(const QImage& image);
KsByteArray BytesOf(const std::string& text);
// Where an image is not transparent; null when nowhere.
QRect InkBounds(const QImage& image);
int MaxAlpha(const QImage& image);

}  // namespace paint_testing
