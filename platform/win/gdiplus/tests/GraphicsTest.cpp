/*
 * Tests drawing through a GpGraphics onto canvases, DCs and bitmaps. It covers premultiplied
 * fills, compositing modes, clips set in world coordinates and how they combine, saved states,
 * world transforms, pen outlines and argument checks. The helpers create and free a brush or
 * matrix around each fill or transform, and Painted gives the bounds of pixels that are not
 * transparent. Later tests check which pixels a graphics draws into after the DC's bitmap or the
 * image changes, and that a DC target is told of changes once, when the graphics is deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/DeviceSurface.h"
#include "support/GdiplusFixture.h"

using namespace Gdiplus;
using gdiplus_testing::Canvas;

namespace {

class GraphicsTest : public gdiplus_testing::GdiplusTest {
 protected:
  // Fills with a solid brush of the colour.
  static void Fill(GpGraphics* graphics, ARGB color, REAL x, REAL y, REAL width, REAL height) {
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(color, &brush), Ok);
    EXPECT_EQ(GdipFillRectangle(graphics, brush, x, y, width, height), Ok);
    GdipDeleteBrush(brush);
  }
  static void SetTransform(GpGraphics* graphics, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    GpMatrix* matrix = nullptr;
    ASSERT_EQ(GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &matrix), Ok);
    EXPECT_EQ(GdipSetWorldTransform(graphics, matrix), Ok);
    GdipDeleteMatrix(matrix);
  }
  // The rectangle of pixels that are not transparent.
  static QRect Painted(const Canvas& canvas) { return gdiplus_testing::InkOf(canvas.image()).bounds; }
};

constexpr std::uint32_t kRed = 0xFFFF0000;

TEST_F(GraphicsTest, FillsExactlyTheRectangleInPremultipliedColour) {
  Canvas canvas(8, 6);
  // Alpha 0x80 premultiplies red to 255 × 128 / 255 = 128, so each filled pixel reads 0x80800000.
  Fill(canvas.graphics(), 0x80FF0000, 2, 1, 3, 4);
  EXPECT_EQ(Painted(canvas), QRect(2, 1, 3, 4));
  EXPECT_EQ(canvas.pixel(2, 1), 0x80800000u);
  EXPECT_EQ(canvas.pixel(4, 4), 0x80800000u);
  // Over what is there: opaque blue under half red.
  Fill(canvas.graphics(), 0xFF0000FF, 0, 0, 8, 6);
  Fill(canvas.graphics(), 0x80FF0000, 0, 0, 1, 1);
  // Red keeps 0x80, blue becomes 255 × (255 − 128) / 255 = 127 = 0x7F, and alpha stays 0xFF.
  EXPECT_EQ(canvas.pixel(0, 0), 0xFF80007Fu);
}

TEST_F(GraphicsTest, SourceCopyReplacesPixelsAndIsReported) {
  Canvas canvas(4, 4);
  Fill(canvas.graphics(), kRed, 0, 0, 4, 4);
  CompositingMode mode = CompositingModeSourceCopy;
  ASSERT_EQ(GdipGetCompositingMode(canvas.graphics(), &mode), Ok);
  EXPECT_EQ(mode, CompositingModeSourceOver);
  ASSERT_EQ(GdipSetCompositingMode(canvas.graphics(), CompositingModeSourceCopy), Ok);
  // A fully transparent brush changes nothing under source-over, but under source copy it writes 0
  // over the red.
  Fill(canvas.graphics(), 0, 1, 1, 2, 2);
  ASSERT_EQ(GdipGetCompositingMode(canvas.graphics(), &mode), Ok);
  EXPECT_EQ(mode, CompositingModeSourceCopy);
  EXPECT_EQ(canvas.pixel(1, 1), 0u);
  EXPECT_EQ(canvas.pixel(0, 0), kRed);
  EXPECT_EQ(GdipSetCompositingMode(canvas.graphics(), static_cast<CompositingMode>(7)), InvalidParameter);
}

TEST_F(GraphicsTest, ClearReplacesEverythingInsideTheClip) {
  Canvas canvas(6, 6);
  ASSERT_EQ(GdipGraphicsClear(canvas.graphics(), kRed), Ok);
  EXPECT_EQ(canvas.pixel(5, 5), kRed);
  ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 1, 1, 2, 2, CombineModeReplace), Ok);
  // Clearing to 0 inside the 2×2 clip empties pixels 1 and 2, while 0 and 3 keep their red.
  ASSERT_EQ(GdipGraphicsClear(canvas.graphics(), 0), Ok);
  EXPECT_EQ(canvas.pixel(1, 1), 0u);
  EXPECT_EQ(canvas.pixel(2, 2), 0u);
  EXPECT_EQ(canvas.pixel(3, 3), kRed);
  EXPECT_EQ(canvas.pixel(0, 0), kRed);
}

TEST_F(GraphicsTest, ClipStaysWhereItWasSetWhenTheTransformChanges) {
  Canvas canvas(20, 20);
  // The clip is taken under the identity transform, so it stays at device pixels 0 to 10; the fill
  // is moved by 5 and covers 5 to 25, so only 5 to 10 is painted.
  ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 0, 0, 10, 10, CombineModeReplace), Ok);
  SetTransform(canvas.graphics(), 1, 0, 0, 1, 5, 5);
  Fill(canvas.graphics(), kRed, 0, 0, 20, 20);
  EXPECT_EQ(Painted(canvas), QRect(5, 5, 5, 5));
}

TEST_F(GraphicsTest, ClipIsSetInWorldCoordinates) {
  Canvas canvas(20, 20);
  // Under this transform x becomes 2x + 1 and y becomes 2y, so the clip (1, 1, 2, 2) becomes
  // device (3, 2, 4, 4); the identity transform set afterwards leaves the clip there.
  SetTransform(canvas.graphics(), 2, 0, 0, 2, 1, 0);
  ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 1, 1, 2, 2, CombineModeReplace), Ok);
  SetTransform(canvas.graphics(), 1, 0, 0, 1, 0, 0);
  Fill(canvas.graphics(), kRed, 0, 0, 20, 20);
  EXPECT_EQ(Painted(canvas), QRect(3, 2, 4, 4));
}

TEST_F(GraphicsTest, ClipRectanglesCombine) {
  struct Case {
    CombineMode second;
    QRect painted;
    int paintedPixels;
  };
  // With (2, 2, 4, 4) set first and (4, 4, 4, 4) second, the intersection is 2×2 = 4 pixels, the
  // union is 16 + 16 − 4 = 28 pixels within bounds (2, 2, 6, 6), and replace keeps only the second
  // 16.
  const Case cases[] = {
      {CombineModeIntersect, QRect(4, 4, 2, 2), 4},
      {CombineModeUnion, QRect(2, 2, 6, 6), 28},
      {CombineModeReplace, QRect(4, 4, 4, 4), 16},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 10);
    ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 2, 2, 4, 4, CombineModeReplace), Ok);
    ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 4, 4, 4, 4, c.second), Ok);
    Fill(canvas.graphics(), kRed, 0, 0, 10, 10);
    EXPECT_EQ(Painted(canvas), c.painted) << c.second;
    int count = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) count += canvas.pixel(x, y) != 0 ? 1 : 0;
    }
    EXPECT_EQ(count, c.paintedPixels) << c.second;
  }
  Canvas canvas(4, 4);
  EXPECT_EQ(GdipSetClipRect(canvas.graphics(), 0, 0, 1, 1, CombineModeXor), NotImplemented);
}

TEST_F(GraphicsTest, UnionWithoutAClipLeavesEverythingVisible) {
  Canvas canvas(6, 6);
  ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 1, 1, 1, 1, CombineModeUnion), Ok);
  Fill(canvas.graphics(), kRed, 0, 0, 6, 6);
  EXPECT_EQ(Painted(canvas), QRect(0, 0, 6, 6));
}

TEST_F(GraphicsTest, RoundRectRegionClipsTheCorners) {
  Canvas canvas(40, 40);
  // An ellipse of 20 makes corners of radius 10 centred at (10, 10). Pixel (1, 1) has its centre
  // at (1.5, 1.5), 8.5√2 ≈ 12 away, so it lies outside; (6, 6) is about 4.9 away and lies inside.
  const HRGN rounded = CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
  GpRegion* region = nullptr;
  ASSERT_EQ(GdipCreateRegionHrgn(rounded, &region), Ok);
  // Deleting the handle, and later the region the clone came from, must leave the clone usable as
  // a clip.
  DeleteObject(rounded);
  GpRegion* clone = nullptr;
  ASSERT_EQ(GdipCloneRegion(region, &clone), Ok);
  GdipDeleteRegion(region);
  ASSERT_EQ(GdipSetClipRegion(canvas.graphics(), clone, CombineModeReplace), Ok);
  GdipDeleteRegion(clone);
  Fill(canvas.graphics(), kRed, 0, 0, 40, 40);
  for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39), QPoint(1, 1)}) {
    EXPECT_EQ(canvas.pixel(corner.x(), corner.y()), 0u) << corner.x() << "," << corner.y();
  }
  for (const QPoint inside : {QPoint(20, 0), QPoint(0, 20), QPoint(20, 20), QPoint(39, 20), QPoint(6, 6)}) {
    EXPECT_EQ(canvas.pixel(inside.x(), inside.y()), kRed) << inside.x() << "," << inside.y();
  }
  GpRegion* none = nullptr;
  EXPECT_EQ(GdipCreateRegionHrgn(rounded, &none), InvalidParameter) << "the HRGN is gone";
  EXPECT_EQ(none, nullptr);
}

TEST_F(GraphicsTest, RestoreReturnsToTheSavedStateAndDropsLaterOnes) {
  Canvas canvas(10, 10);
  GraphicsState outer = 0;
  GraphicsState inner = 0;
  ASSERT_EQ(GdipSaveGraphics(canvas.graphics(), &outer), Ok);
  SetTransform(canvas.graphics(), 1, 0, 0, 1, 5, 5);
  ASSERT_EQ(GdipSetCompositingMode(canvas.graphics(), CompositingModeSourceCopy), Ok);
  ASSERT_EQ(GdipSaveGraphics(canvas.graphics(), &inner), Ok);
  EXPECT_NE(inner, outer);
  ASSERT_EQ(GdipSetClipRect(canvas.graphics(), 0, 0, 1, 1, CombineModeReplace), Ok);

  ASSERT_EQ(GdipRestoreGraphics(canvas.graphics(), outer), Ok);
  EXPECT_EQ(GdipRestoreGraphics(canvas.graphics(), inner), Ok) << "dropped with the outer one: changes nothing";
  // A state number never handed out is accepted in the same way.
  EXPECT_EQ(GdipRestoreGraphics(canvas.graphics(), 12345), Ok);
  CompositingMode mode = CompositingModeSourceCopy;
  GdipGetCompositingMode(canvas.graphics(), &mode);
  EXPECT_EQ(mode, CompositingModeSourceOver);
  Fill(canvas.graphics(), kRed, 0, 0, 10, 10);
  EXPECT_EQ(Painted(canvas), QRect(0, 0, 10, 10)) << "no clip and no transform any more";
}

TEST_F(GraphicsTest, WorldTransformScalesAndMovesShapes) {
  Canvas canvas(12, 12);
  // x becomes 2x + 1 and y becomes 3y, so the square from (1, 1) to (3, 3) lands at x 3 to 7 and y
  // 3 to 9, which is (3, 3, 4, 6).
  SetTransform(canvas.graphics(), 2, 0, 0, 3, 1, 0);
  Fill(canvas.graphics(), kRed, 1, 1, 2, 2);
  EXPECT_EQ(Painted(canvas), QRect(3, 3, 4, 6));
}

TEST_F(GraphicsTest, RectangleOutlineAndLineArePainted) {
  Canvas canvas(12, 12);
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(kRed, 1, UnitPixel, &pen), Ok);
  // Outlining a rectangle at 2 with size 5 paints pixels 2 through 7, six in each direction, and
  // leaves the inside clear.
  ASSERT_EQ(GdipDrawRectangle(canvas.graphics(), pen, 2, 2, 5, 5), Ok);
  EXPECT_EQ(Painted(canvas), QRect(2, 2, 6, 6));
  EXPECT_EQ(canvas.pixel(2, 4), kRed);
  EXPECT_EQ(canvas.pixel(7, 4), kRed);
  EXPECT_EQ(canvas.pixel(4, 4), 0u) << "outline only";

  Canvas lines(12, 12);
  ASSERT_EQ(GdipDrawLine(lines.graphics(), pen, 1, 9, 10, 9), Ok);
  const QRect line = Painted(lines);
  EXPECT_EQ(line.top(), 9);
  EXPECT_EQ(line.height(), 1);
  EXPECT_EQ(line.left(), 1);
  EXPECT_GE(line.right(), 9);
  GdipDeletePen(pen);
  // UnitDisplay gives a pen no size, so creating one is refused.
  EXPECT_EQ(GdipCreatePen1(kRed, 1, UnitDisplay, &pen), InvalidParameter);
}

TEST_F(GraphicsTest, GraphicsKeepsDrawingIntoTheBitmapSelectedWhenItWasMade) {
  Canvas canvas(4, 4);
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 32;
  void* otherBits = nullptr;
  // A second 4×4 DIB is selected into the canvas's DC after its graphics was made, and the fill
  // must still land in the first bitmap.
  const HBITMAP other = CreateDIBSection(canvas.dc(), &info, DIB_RGB_COLORS, &otherBits, nullptr, 0);
  const HGDIOBJ first = SelectObject(canvas.dc(), other);
  Fill(canvas.graphics(), kRed, 0, 0, 4, 4);
  EXPECT_EQ(static_cast<std::uint32_t*>(otherBits)[0], 0u);
  SelectObject(canvas.dc(), first);
  EXPECT_EQ(canvas.pixel(0, 0), kRed);
  DeleteObject(other);
}

TEST_F(GraphicsTest, GraphicsOfAnImageDrawsIntoItsPixelsAndSurvivesItsDisposal) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(3, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Ok);
  // Only column 1 is filled, so when drawn back at full size column 0 stays clear and column 1 is
  // red.
  Fill(graphics, kRed, 1, 0, 1, 2);
  Canvas canvas(3, 2);
  ASSERT_EQ(GdipDrawImageRect(canvas.graphics(), bitmap, 0, 0, 3, 2), Ok);
  EXPECT_EQ(canvas.pixel(0, 0), 0u);
  EXPECT_EQ(canvas.pixel(1, 1), kRed);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
  Fill(graphics, kRed, 0, 0, 3, 2);  // into pixels nobody sees any more, harmlessly
  EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
}

class RecordingTarget : public winport::DcTarget {
 public:
  // A 64×64 surface of 32-bit pixels at 256 bytes per row; changed() only records each rectangle
  // it is given.
  RecordingTarget() : pixels(64 * 64, 0) {}
  winport::PixelSurface surface() override {
    return {reinterpret_cast<std::uint8_t*>(pixels.data()), 64, 64, 64 * 4};
  }
  void changed(const RECT& rect) override { changes.push_back(rect); }

  std::vector<std::uint32_t> pixels;
  std::vector<RECT> changes;
};

TEST_F(GraphicsTest, WindowTargetHearsWhatChangedWhenTheGraphicsGoes) {
  auto target = std::make_shared<RecordingTarget>();
  const HDC dc = winport::CreateTargetDc(target);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
  // The two fills span (10, 12) to (22, 22), so the one reported rectangle must cover that span
  // and stay within the 64×64 surface.
  Fill(graphics, kRed, 10, 12, 5, 6);
  Fill(graphics, kRed, 20, 20, 2, 2);
  EXPECT_TRUE(target->changes.empty()) << "told once, at the end";
  GdipDeleteGraphics(graphics);
  // Row 12, column 10, with 64 pixels to a row.
  EXPECT_EQ(target->pixels[12 * 64 + 10], kRed);
  ASSERT_EQ(target->changes.size(), 1u);
  const RECT changed = target->changes[0];
  EXPECT_LE(changed.left, 10);
  EXPECT_LE(changed.top, 12);
  EXPECT_GE(changed.right, 22);
  EXPECT_GE(changed.bottom, 22);
  EXPECT_GE(changed.left, 0);
  EXPECT_LE(changed.right, 64);
  DeleteDC(dc);
}

TEST_F(GraphicsTest, RefusesUnknownDcsNullHandlesAndBadSettings) {
  GpGraphics* graphics = reinterpret_cast<GpGraphics*>(1);
  // A DC value this layer never handed out is refused, and the out-pointer is cleared.
  EXPECT_EQ(GdipCreateFromHDC(reinterpret_cast<HDC>(0x44), &graphics), InvalidParameter);
  EXPECT_EQ(graphics, nullptr);
  EXPECT_EQ(GdipCreateFromHDC(nullptr, nullptr), InvalidParameter);
  EXPECT_EQ(GdipGraphicsClear(nullptr, 0), InvalidParameter);
  EXPECT_EQ(GdipDeleteGraphics(nullptr), InvalidParameter);
  GraphicsState state = 0;
  EXPECT_EQ(GdipSaveGraphics(nullptr, &state), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(nullptr, nullptr, 0, 0, 1, 1), InvalidParameter);

  Canvas canvas(2, 2);
  EXPECT_EQ(GdipSetInterpolationMode(canvas.graphics(), InterpolationModeLowQuality), Ok);
  // Each setter accepts a known value and refuses one outside its range.
  EXPECT_EQ(GdipSetInterpolationMode(canvas.graphics(), static_cast<InterpolationMode>(8)), InvalidParameter);
  EXPECT_EQ(GdipSetCompositingQuality(canvas.graphics(), CompositingQualityHighSpeed), Ok);
  EXPECT_EQ(GdipSetCompositingQuality(canvas.graphics(), CompositingQualityInvalid), InvalidParameter);
  EXPECT_EQ(GdipSetTextRenderingHint(canvas.graphics(), TextRenderingHintAntiAliasGridFit), Ok);
  EXPECT_EQ(GdipSetTextRenderingHint(canvas.graphics(), static_cast<TextRenderingHint>(6)), InvalidParameter);
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(kRed, &brush);
  // A NaN width is refused.
  EXPECT_EQ(GdipFillRectangle(canvas.graphics(), brush, 0, 0, NAN, 1), InvalidParameter);
  GdipDeleteBrush(brush);
}

TEST_F(GraphicsTest, StandInBitmapGivesAGraphicsThatDrawsNowhere) {
  // A memory DC with no bitmap selected by the caller still yields a graphics, and filling through
  // it and deleting it must both succeed.
  const HDC dc = CreateCompatibleDC(nullptr);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
  Fill(graphics, kRed, 0, 0, 10, 10);
  EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
  DeleteDC(dc);
}

}  // namespace
