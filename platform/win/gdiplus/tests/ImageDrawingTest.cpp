/*
 * Checks how bitmaps are drawn onto a canvas: exact same-size copies, mapping a source rectangle
 * to a target rectangle, bilinear versus nearest-neighbour stretching, and colour matrices set
 * through image attributes. Each test wraps a caller-owned vector of premultiplied ARGB pixels in
 * a bitmap with Over, draws it through the graphics of a Canvas, and reads single pixels back.
 * Colour-matrix cases build matrices with Diagonal or Grey, hand them to WithMatrix, and compare
 * results with ExpectNear. Bitmaps and attributes are disposed at the end of each test or loop
 * pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/GdiplusFixture.h"

using namespace Gdiplus;
using gdiplus_testing::Canvas;

namespace {

class ImageDrawingTest : public gdiplus_testing::GdiplusTest {
 protected:
  // A bitmap over `pixels` (premultiplied, width x height), which must outlive it.
  static GpBitmap* Over(std::vector<std::uint32_t>& pixels, int width, int height) {
    // Starts null so that a failed creation hands back null rather than garbage; EXPECT_EQ lets
    // the test go on after a failure.
    GpBitmap* bitmap = nullptr;
    // The stride is width * 4 because each 32bppPARGB pixel is four bytes and rows are packed with
    // no gap.
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                        reinterpret_cast<BYTE*>(pixels.data()), &bitmap),
              Ok);
    return bitmap;
  }
  // Installs the matrix for one adjustment type only (bitmaps by default), with no grey matrix, so
  // a caller can test which type a draw picks up.
  static GpImageAttributes* WithMatrix(const ColorMatrix& matrix, ColorAdjustType type = ColorAdjustTypeBitmap) {
    GpImageAttributes* attributes = nullptr;
    EXPECT_EQ(GdipCreateImageAttributes(&attributes), Ok);
    EXPECT_EQ(GdipSetImageAttributesColorMatrix(attributes, type, TRUE, &matrix, nullptr, ColorMatrixFlagsDefault), Ok);
    return attributes;
  }
  // Compares each of the four 8-bit channels separately and allows a difference of 1, which
  // absorbs rounding in matrix arithmetic, e.g. 0.3 * 255 = 76.5 may land on 76 or 77.
  static void ExpectNear(std::uint32_t actual, std::uint32_t expected, const char* what) {
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1)
          << what << std::hex << ": 0x" << actual << " vs 0x" << expected;
    }
  }
};

// The colour vector is a row multiplied by the matrix, so m[i][i] scales channel i; m[4][4] = 1
// keeps the constant term, and row 4 adds offsets to the outputs (see the inverted case).
ColorMatrix Diagonal(float r, float g, float b, float a) {
  ColorMatrix matrix {};
  matrix.m[0][0] = r;
  matrix.m[1][1] = g;
  matrix.m[2][2] = b;
  matrix.m[3][3] = a;
  matrix.m[4][4] = 1;
  return matrix;
}

// Each output colour column gets 0.3 R + 0.59 G + 0.11 B from the input rows, so R, G and B become
// one grey value; alpha is only scaled by opacity.
ColorMatrix Grey(float opacity) {
  ColorMatrix matrix {};
  for (int column = 0; column < 3; ++column) {
    matrix.m[0][column] = 0.3f;
    matrix.m[1][column] = 0.59f;
    matrix.m[2][column] = 0.11f;
  }
  matrix.m[3][3] = opacity;
  matrix.m[4][4] = 1;
  return matrix;
}

TEST_F(ImageDrawingTest, SameSizeDrawCopiesEveryPixelExactly) {
  std::vector<std::uint32_t> pixels(7 * 5);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Alpha steps by 37 modulo 256, so it varies across the 35 pixels and starts at 0; red and
    // green are scaled by alpha / 255 and blue is alpha / 2, so no colour exceeds its alpha, as
    // premultiplied data requires.
    const std::uint32_t alpha = (i * 37) % 256;
    const std::uint32_t red = alpha * ((i * 11) % 256) / 255;
    const std::uint32_t green = alpha * ((i * 23) % 256) / 255;
    pixels[i] = alpha << 24 | red << 16 | green << 8 | (alpha / 2);
  }
  GpBitmap* bitmap = Over(pixels, 7, 5);
  Canvas canvas(12, 9);
  // Both modes must copy exactly when the target size equals the source size, since no resampling
  // is needed.
  for (InterpolationMode mode : {InterpolationModeLowQuality, InterpolationModeNearestNeighbor}) {
    // Clearing before each mode stops the second pass from passing on pixels left by the first.
    ASSERT_EQ(GdipGraphicsClear(canvas.graphics(), 0), Ok);
    ASSERT_EQ(GdipSetInterpolationMode(canvas.graphics(), mode), Ok);
    ASSERT_EQ(GdipDrawImageRect(canvas.graphics(), bitmap, 3, 2, 7, 5), Ok);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) ASSERT_EQ(canvas.pixel(3 + x, 2 + y), pixels[y * 7 + x]) << x << "," << y;
    }
    // (2, 2) is just left of the image and (10, 6) just right of its last column (3 + 7 - 1 = 9),
    // so the draw must not spill past its target.
    EXPECT_EQ(canvas.pixel(2, 2), 0u);
    EXPECT_EQ(canvas.pixel(10, 6), 0u);
  }
  GdipDisposeImage(bitmap);
}

TEST_F(ImageDrawingTest, SourceRectangleGoesToTheTargetRectangle) {
  std::vector<std::uint32_t> pixels(4 * 4);
  // Each pixel is opaque with a distinct value i + 1, so any pixel read back names the one source
  // pixel it came from.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
  GpBitmap* bitmap = Over(pixels, 4, 4);
  Canvas canvas(6, 6);
  // Source rectangle (1, 2, 2, 2) goes to target (0, 0, 2, 2) at the same scale: target (0, 0)
  // takes source (1, 2), index 2 * 4 + 1, and target (1, 1) takes source (2, 3), index 3 * 4 + 2.
  ASSERT_EQ(GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 2, 2, 1, 2, 2, 2, UnitPixel, nullptr, nullptr,
                                  nullptr),
            Ok);
  EXPECT_EQ(canvas.pixel(0, 0), pixels[2 * 4 + 1]);
  EXPECT_EQ(canvas.pixel(1, 1), pixels[3 * 4 + 2]);
  EXPECT_EQ(canvas.pixel(2, 0), 0u);
  // Only pixel units are accepted for the source rectangle; point units are refused with
  // NotImplemented.
  EXPECT_EQ(GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 2, 2, 0, 0, 2, 2, UnitPoint, nullptr, nullptr,
                                  nullptr),
            NotImplemented);
  GdipDisposeImage(bitmap);
}

TEST_F(ImageDrawingTest, LowQualityInterpolationIsBilinear) {
  std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFF0000FF};
  GpBitmap* bitmap = Over(pixels, 2, 1);
  // Stretches one red and one blue pixel across 16 and counts pixels holding more than 8 of both
  // red and blue, i.e. blends of the two; the setup calls' statuses are not checked here.
  auto mixedPixels = [&](InterpolationMode mode) {
    Canvas canvas(16, 1);
    GdipSetInterpolationMode(canvas.graphics(), mode);
    GdipDrawImageRect(canvas.graphics(), bitmap, 0, 0, 16, 1);
    int mixed = 0;
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t pixel = canvas.pixel(x, 0);
      if (((pixel >> 16) & 0xFF) > 8 && (pixel & 0xFF) > 8) ++mixed;
    }
    return mixed;
  };
  EXPECT_GE(mixedPixels(InterpolationModeLowQuality), 4);
  // Nearest-neighbour picks one source pixel per target pixel, so no target pixel may mix both
  // colours.
  EXPECT_EQ(mixedPixels(InterpolationModeNearestNeighbor), 0);
  GdipDisposeImage(bitmap);
}

TEST_F(ImageDrawingTest, ColourMatricesChangeWhatIsDrawn) {
  struct Case {
    const char* what;
    ColorMatrix matrix;
    std::uint32_t source;
    std::uint32_t expected;
  };
  ColorMatrix invert = Diagonal(-1, -1, -1, 1);
  // Diagonal -1 with an offset of 1 in row 4 maps each colour c to 1 - c, so red 0xFF0000 becomes
  // 0x00FFFF while alpha stays 0xFF.
  invert.m[4][0] = invert.m[4][1] = invert.m[4][2] = 1;
  // Worked numbers: grey red is 0.3 * 255 = 76.5, about 0x4C; grey green is 0.59 * 255 = 150.45,
  // 0x96; half opacity premultiplies red to about 0x80; grey at half gives 76.5 * 0.5, about 0x26;
  // alpha 0x40 times 4 clamps to 0xFF and red, full before premultiplying, comes back as 0xFF.
  const Case cases[] = {
      {"grey red", Grey(1), 0xFFFF0000, 0xFF4C4C4C},
      {"grey green", Grey(1), 0xFF00FF00, 0xFF969696},
      {"half opacity", Diagonal(1, 1, 1, 0.5f), 0xFFFF0000, 0x80800000},
      {"grey at half opacity", Grey(0.5f), 0xFFFF0000, 0x80262626},
      {"identity", Diagonal(1, 1, 1, 1), 0x80400000, 0x80400000},
      {"inverted", invert, 0xFFFF0000, 0xFF00FFFF},
      {"alpha above one clamps", Diagonal(1, 1, 1, 4), 0x40400000, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels(4, c.source);
    GpBitmap* bitmap = Over(pixels, 2, 2);
    GpImageAttributes* attributes = WithMatrix(c.matrix);
    Canvas canvas(2, 2);
    ASSERT_EQ(GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 2, 2, 0, 0, 2, 2, UnitPixel, attributes, nullptr,
                                    nullptr),
              Ok);
    // Reads one pixel of the 2x2 result; the source is uniform, so any pixel stands for all.
    ExpectNear(canvas.pixel(1, 1), c.expected, c.what);
    GdipDisposeImageAttributes(attributes);
    GdipDisposeImage(bitmap);
  }
}

// A matrix set for ColorAdjustTypeDefault applies to a bitmap only while no bitmap-specific matrix
// is set; once one is, it replaces the default.
TEST_F(ImageDrawingTest, DefaultMatrixServesBitmapsWithoutTheirOwn) {
  std::vector<std::uint32_t> pixels(1, 0xFFFF0000);
  GpBitmap* bitmap = Over(pixels, 1, 1);
  GpImageAttributes* attributes = WithMatrix(Grey(1), ColorAdjustTypeDefault);
  Canvas canvas(1, 1);
  GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 1, 1, 0, 0, 1, 1, UnitPixel, attributes, nullptr, nullptr);
  ExpectNear(canvas.pixel(0, 0), 0xFF4C4C4C, "default matrix");

  const ColorMatrix identity = Diagonal(1, 1, 1, 1);
  ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &identity, nullptr,
                                              ColorMatrixFlagsDefault),
            Ok);
  // The opaque source fully covers the pixel drawn before, so the second draw's result is read
  // without being blended with the first.
  GdipDrawImageRectRect(canvas.graphics(), bitmap, 0, 0, 1, 1, 0, 0, 1, 1, UnitPixel, attributes, nullptr, nullptr);
  EXPECT_EQ(canvas.pixel(0, 0), 0xFFFF0000u) << "the bitmap's own matrix wins";

  // A null matrix is refused, and the gray-skipping flag is reported as NotImplemented.
  EXPECT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, nullptr, nullptr,
                                              ColorMatrixFlagsDefault),
            InvalidParameter);
  EXPECT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &identity, nullptr,
                                              ColorMatrixFlagsSkipGrays),
            NotImplemented);
  GdipDisposeImageAttributes(attributes);
  GdipDisposeImage(bitmap);
}

}  // namespace
