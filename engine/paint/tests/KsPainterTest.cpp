/*
 * Tests KsPainter against a Buffer: fills, outlines, lines, text, pixmaps, nine-grid borders, the
 * save/restore stack and clipping. Source pixmaps encode each pixel's own coordinates in red and
 * green. Any buffer pixel can therefore be traced back to the source pixel it was copied from,
 * which is how the tiling and cutting of nine-grid pieces is checked. A painter whose device has
 * no Graphics, or no device at all, must accept every call and do nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "paint/KsImageCache.h"
#include "paint/KsPixmap.h"
#include "paint/KsTransform.h"
#include "support/PaintFixture.h"

using paint_testing::Buffer;
using paint_testing::InkBounds;
using paint_testing::MaxAlpha;

namespace {

// Buffer pixels read back as 0xAARRGGBB, so these are opaque red and opaque blue.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

class KsPainterTest : public paint_testing::PaintTest {
 protected:
  // A pixmap whose pixel (x, y) is opaque with red x and green y, so every piece can be traced.
  static KsPixmap Traceable(int width, int height, const char* key) {
    // Red and green each hold one byte, so a traceable pixmap can be at most 256 pixels on a side.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      // Blue 200 and full alpha make every source pixel non-zero, even (0, 0). That keeps it
      // distinct from an untouched buffer pixel.
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x, y, 200, 255));
    }
    return KsPixmap(paint_testing::PngBytes(image), key);
  }
  // The source pixel a buffer pixel was copied from, as (x, y); (-1, -1) when none.
  static QPoint SourceOf(std::uint32_t pixel) {
    // Only a transparent, untouched pixel is 0. Anything else carries its source x in red and y in
    // green.
    if (pixel == 0) return QPoint(-1, -1);
    return QPoint(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF));
  }
};

TEST_F(KsPainterTest, FillsOutlinesAndLines) {
  Buffer buffer(12, 12);
  buffer.painter().fillRect(KsRectF(1, 1, 3, 2), KsColor(255, 0, 0));
  EXPECT_EQ(InkBounds(buffer.image()), QRect(1, 1, 3, 2));
  EXPECT_EQ(buffer.pixel(1, 1), kRed);

  Buffer outline(12, 12);
  outline.painter().drawRect(KsRectF(2, 2, 4, 4), KsColor(0, 0, 255));
  // The outline of a 4x4 rectangle at (2, 2) inks pixels 2..6, one past the width on each axis,
  // while the inside stays empty.
  EXPECT_EQ(InkBounds(outline.image()), QRect(2, 2, 5, 5));
  EXPECT_EQ(outline.pixel(4, 4), 0u);

  Buffer line(12, 12);
  line.painter().drawLine(KsPoint(2, 5), KsPoint(9, 5), KsColor(0, 0, 255));
  const QRect drawn = InkBounds(line.image());
  EXPECT_EQ(drawn.top(), 5);
  EXPECT_EQ(drawn.height(), 1);
  EXPECT_EQ(drawn.left(), 2);
  // Only a lower bound is set for the right end, so the line may stop at 8 or include its end
  // point at 9.
  EXPECT_GE(drawn.right(), 8);
}

TEST_F(KsPainterTest, TransparentFillDrawsNothingVisible) {
  Buffer buffer(4, 4);
  buffer.painter().fillRect(KsRectF(0, 0, 4, 4), KsColor(255, 255, 255, 0));
  EXPECT_TRUE(InkBounds(buffer.image()).isNull());
}

TEST_F(KsPainterTest, OpaqueTextIsDrawnWithAlpha254InsideItsNaturalBox) {
  const KsTextStyle style;
  const KsString text(u"卸载 Veyo");
  const KsRectF natural = style.naturalRect(text);
  Buffer buffer(200, 40);
  buffer.painter().drawText(KsRectF(5, 5, natural.width, natural.height), text, style);
  const QRect ink = InkBounds(buffer.image());
  ASSERT_FALSE(ink.isNull());
  // Opaque black text still peaks at alpha 254 rather than 255. Antialiased edges bring the
  // maximum well above 240.
  EXPECT_GE(MaxAlpha(buffer.image()), 240);
  EXPECT_LE(MaxAlpha(buffer.image()), 254);
  EXPECT_GE(ink.left(), 5);
  EXPECT_GE(ink.top(), 5);
  // Drawn into its natural rectangle at (5, 5), the glyphs stay inside it on every side.
  EXPECT_LE(ink.right() + 1, 5 + natural.width);
  EXPECT_LE(ink.bottom() + 1, 5 + natural.height);
}

TEST_F(KsPainterTest, TranslucentTextKeepsItsAlphaAndAnUnknownFamilyDrawsNothing) {
  KsTextStyle half;
  half.setColor(KsColor(0, 0, 0, 128));
  Buffer buffer(100, 30);
  buffer.painter().drawText(KsRectF(0, 0, 100, 30), u"卸载", half);
  EXPECT_GT(MaxAlpha(buffer.image()), 0);
  // Text at alpha 128 never inks more strongly than its colour's alpha.
  EXPECT_LE(MaxAlpha(buffer.image()), 128);

  KsTextStyle unknown;
  unknown.setFamily(u"No Such Family 7");
  Buffer empty(100, 30);
  empty.painter().drawText(KsRectF(0, 0, 100, 30), u"卸载", unknown);
  // A family that cannot be found draws no text at all and falls back to no other font.
  EXPECT_TRUE(InkBounds(empty.image()).isNull());
}

TEST_F(KsPainterTest, PixmapsDrawWholeOrByTheirSourceRectangle) {
  const KsPixmap pixmap = Traceable(6, 4, "painter:traceable-6x4");
  ASSERT_FALSE(pixmap.isNull());
  Buffer whole(10, 10);
  // Placed at (2, 3) at its own 6x4 size, the pixmap is copied one to one. Buffer (7, 6) is source
  // (5, 3), and column 8 is past its right edge.
  whole.painter().drawPixmap(2, 3, 6, 4, pixmap);
  EXPECT_EQ(SourceOf(whole.pixel(2, 3)), QPoint(0, 0));
  EXPECT_EQ(SourceOf(whole.pixel(7, 6)), QPoint(5, 3));
  EXPECT_EQ(whole.pixel(8, 6), 0u);

  Buffer part(10, 10);
  // The source rectangle (3, 1, 2, 2) lands at (1, 1). Buffer (2, 2) is one step further on each
  // axis, so it is source (4, 2).
  part.painter().drawPixmap(KsRect(1, 1, 2, 2), pixmap, KsRect(3, 1, 2, 2));
  EXPECT_EQ(SourceOf(part.pixel(1, 1)), QPoint(3, 1));
  EXPECT_EQ(SourceOf(part.pixel(2, 2)), QPoint(4, 2));
  EXPECT_EQ(InkBounds(part.image()), QRect(1, 1, 2, 2));

  Buffer none(4, 4);
  // A default KsPixmap is null and draws nothing.
  none.painter().drawPixmap(0, 0, 4, 4, KsPixmap());
  EXPECT_TRUE(InkBounds(none.image()).isNull());
}

TEST_F(KsPainterTest, NineGridOfThePixmapsOwnSizeReproducesItsBorderOnly) {
  const KsPixmap pixmap = Traceable(9, 7, "painter:traceable-9x7");
  Buffer buffer(9, 7);
  // With the target as large as the source, each corner and edge is copied in place. The centre,
  // columns 3..5 and rows 2..4, is never drawn.
  buffer.painter().drawNineGrid(KsRect(0, 0, 9, 7), pixmap, KsMargins(3, 2, 3, 2));
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      const bool centre = x >= 3 && x < 6 && y >= 2 && y < 5;
      EXPECT_EQ(SourceOf(buffer.pixel(x, y)), centre ? QPoint(-1, -1) : QPoint(x, y)) << x << "," << y;
    }
  }
}

TEST_F(KsPainterTest, NineGridTilesEdgesAndCutsTheLastTileFromTheLeft) {
  // Source 9 wide with margins 3: centre columns 3..5. Target 13 wide: a span of 7 = 3 + 3 + 1.
  const KsPixmap pixmap = Traceable(9, 7, "painter:traceable-9x7");
  Buffer buffer(13, 7);
  buffer.painter().drawNineGrid(KsRect(0, 0, 13, 7), pixmap, KsMargins(3, 2, 3, 2));
  // Target columns 0..2 are the left corner and 10..12 the right corner. Between them, columns
  // 3..9 repeat source columns 3..5 twice and then take only column 3, the leftmost of the cut
  // tile.
  const int expectedColumns[13] = {0, 1, 2, 3, 4, 5, 3, 4, 5, 3, 6, 7, 8};
  for (int x = 0; x < 13; ++x) {
    EXPECT_EQ(SourceOf(buffer.pixel(x, 0)), QPoint(expectedColumns[x], 0)) << x;
    EXPECT_EQ(SourceOf(buffer.pixel(x, 6)), QPoint(expectedColumns[x], 6)) << x;
  }
  // As tall as the source: the left and right edges are one whole tile each.
  EXPECT_EQ(SourceOf(buffer.pixel(0, 3)), QPoint(0, 3));
  EXPECT_EQ(SourceOf(buffer.pixel(12, 3)), QPoint(8, 3));
  EXPECT_EQ(buffer.pixel(6, 3), 0u) << "the centre is left to the caller";
}

TEST_F(KsPainterTest, NineGridSkipsPiecesWhoseMarginsAreZero) {
  const KsPixmap pixmap = Traceable(9, 7, "painter:traceable-9x7");
  Buffer buffer(12, 10);
  // The margins leave no left-hand pieces. The top edge therefore starts at x 0, and the top-right
  // corner's source columns 6..8 land on target columns 9..11.
  buffer.painter().drawNineGrid(KsRect(0, 0, 12, 10), pixmap, KsMargins(0, 2, 3, 0));
  EXPECT_EQ(SourceOf(buffer.pixel(0, 0)), QPoint(0, 0)) << "the top edge starts at the left";
  EXPECT_EQ(SourceOf(buffer.pixel(11, 0)), QPoint(8, 0)) << "top-right corner";
  EXPECT_EQ(buffer.pixel(0, 9), 0u) << "no bottom edge, no bottom-left corner";
  EXPECT_EQ(buffer.pixel(5, 9), 0u);
  // The right edge tiles rows 2..6 down a span of 8: a whole tile, then rows 2..4.
  EXPECT_EQ(SourceOf(buffer.pixel(11, 6)), QPoint(8, 6));
  // Target row 7 begins the second tile of the right edge, so it comes from source row 2 again.
  EXPECT_EQ(SourceOf(buffer.pixel(11, 7)), QPoint(8, 2));
  EXPECT_EQ(SourceOf(buffer.pixel(11, 9)), QPoint(8, 4));
}

TEST_F(KsPainterTest, RestoreGoesBackToTheSavedStateAndIgnoresAnEmptyStack) {
  Buffer buffer(10, 10);
  // Restoring with nothing saved is ignored. The save then captures the untransformed, unclipped
  // state, so after one restore the fill lands at the origin unclipped. The extra restore again
  // finds an empty stack.
  buffer.painter().restore();
  buffer.painter().save();
  buffer.painter().setTransform(KsTransform::fromTranslate(5, 5));
  buffer.painter().setClipRect(KsRect(5, 5, 2, 2), 0);
  buffer.painter().restore();
  buffer.painter().restore();
  buffer.painter().fillRect(KsRectF(0, 0, 2, 2), KsColor(255, 0, 0));
  EXPECT_EQ(InkBounds(buffer.image()), QRect(0, 0, 2, 2));
  EXPECT_TRUE(buffer.device().savedStates().empty());
}

TEST_F(KsPainterTest, ClipOperationsIntersectUniteOrReplace) {
  struct Case {
    int operation;
    QRect painted;
  };
  // Each operation value is paired with its expected ink. 2 leaves the overlap (4, 4, 2, 2), and 3
  // the union's bounds (2, 2, 6, 6). 1 and 7 both leave only the second rectangle.
  const Case cases[] = {{2, QRect(4, 4, 2, 2)}, {3, QRect(2, 2, 6, 6)}, {1, QRect(4, 4, 4, 4)}, {7, QRect(4, 4, 4, 4)}};
  for (const Case& c : cases) {
    Buffer buffer(10, 10);
    buffer.painter().setClipRect(KsRect(2, 2, 4, 4), 0);
    buffer.painter().setClipRect(KsRect(4, 4, 4, 4), c.operation);
    buffer.painter().fillRect(KsRectF(0, 0, 10, 10), KsColor(255, 0, 0));
    EXPECT_EQ(InkBounds(buffer.image()), c.painted) << c.operation;
  }
}

TEST_F(KsPainterTest, ClipSetBeforeATransformStaysWhereItWas) {
  Buffer buffer(20, 20);
  // The clip is given in device pixels and is not moved by the transform set after it.
  buffer.painter().setClipRect(KsRect(0, 0, 10, 10), 2);
  KsTransform transform;
  transform.translate(5, 5);
  transform.scale(2, 2);
  // scale applies before the earlier translate, so a point is doubled and then shifted by 5. The
  // fill covers (5, 5) to (45, 45), and the clip cuts that to (5, 5, 5, 5).
  buffer.painter().setTransform(transform);
  buffer.painter().fillRect(KsRectF(0, 0, 20, 20), KsColor(0, 0, 255));
  EXPECT_EQ(InkBounds(buffer.image()), QRect(5, 5, 5, 5));
  EXPECT_EQ(buffer.pixel(9, 9), kBlue);
}

TEST_F(KsPainterTest, PainterWithoutAGraphicsDoesNothing) {
  KsMemoryPaintDevice device;  // never begun
  KsPainter painter(&device);
  painter.fillRect(KsRectF(0, 0, 4, 4), KsColor());
  painter.drawText(KsRectF(0, 0, 40, 20), u"text", KsTextStyle());
  painter.save();
  painter.restore();
  KsPainter nowhere(nullptr);
  // A painter made on a null device must not touch anything for any call.
  nowhere.drawLine(KsPoint(0, 0), KsPoint(1, 1), KsColor());
  EXPECT_EQ(device.graphics(), nullptr);
}

}  // namespace
