#pragma once
// What the GDI+ tests share: GDI+ started once per test program, a canvas (a memory DC with a DIB
// section selected and a Graphics over it), and images made on the spot.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QImage>

#include "gdiplus/GdiPlus.h"

namespace gdiplus_testing {

// Starts GDI+ for the rest of the program (the first call makes the Qt application).
void StartGdiplus();
// Ends that start-up; StartGdiplus starts again.
void StopGdiplus();

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override { StartGdiplus(); }
};

// A width x height back buffer, transparent black at first, with a Graphics drawing into it.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  GpGraphics* graphics() const { return m_graphics; }
  HDC dc() const { return m_dc; }
  // Premultiplied 0xAARRGGBB.
  std::uint32_t pixel(int x, int y) const;
  // A copy of the pixels as they are now.
  QImage image() const;

 private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  void* m_bits = nullptr;
  GpGraphics* m_graphics = nullptr;
};

// The image's bytes in the given format ("PNG", "BMP", "JPEG").
std::string EncodedImage(const QImage& image, const char* format);
// A bitmap made from the bytes through a stream over global memory, as the engine makes them.
GpStatus BitmapFromBytes(const std::string& bytes, GpBitmap** bitmap);

// Where an image has ink (alpha above 0): its bounds (null when none) and its largest alpha.
struct Ink {
  QRect bounds;
  int maxAlpha = 0;
};
Ink InkOf(const QImage& image);

}  // namespace gdiplus_testing
