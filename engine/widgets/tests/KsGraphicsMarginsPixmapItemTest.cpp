/*
 * Checks how the nine-grid pixmap item sizes itself and paints. It takes its image's size, and
 * draws 1:1 when sized to the image. It stretches the centre from a source area one column short
 * of the right margin, and leaves the centre out when the flag is off. Without margins it
 * stretches the whole image, and without an image or an area it draws nothing. Most cases paint
 * into a Buffer and compare it with the same painter drawing a reference, so the expected pixels
 * come from the painter's own nine-grid and scaling.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "support/PaintFixture.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"

using paint_testing::Buffer;

namespace {

constexpr QRgb kBlue = 0xFF0000FF;

// 60 x 20: every column a shade of its own, except column 56 (the last of the centre), blue.
KsPixmap Striped() {
  // Column 56 is 60 - 3 - 1, the last centre column for margins of 3, so blue in a result shows
  // whether that column was sampled.
  QImage image(60, 20, QImage::Format_ARGB32);
  for (int x = 0; x < 60; ++x) {
    // Red is 4 * x, so each column from 0 to 236 has its own value; green changes by row, so rows
    // are told apart too.
    for (int y = 0; y < 20; ++y) image.setPixel(x, y, x == 56 ? kBlue : qRgb(4 * x, 200 - 8 * y, 60));
  }
  return KsPixmap(paint_testing::PngBytes(image), KsString(u"test:striped"));
}

class KsGraphicsMarginsPixmapItemTest : public paint_testing::PaintTest {};

}  // namespace

TEST_F(KsGraphicsMarginsPixmapItemTest, TakesItsImagesSizeAndAMissingResourceGivesNoImage) {
  KsGraphicsMarginsPixmapItem item;
  item.setPixmap(Striped());
  EXPECT_EQ(item.size(), KsSizeF(60, 20));
  // An unknown resource leaves a null pixmap, and the size falls back to 0 x 0; the centre flag
  // stays at its default of on.
  item.setPixmap(KsString(u"ksgui:no_such_image.png"));
  EXPECT_TRUE(item.pixmap().isNull());
  EXPECT_EQ(item.size(), KsSizeF(0, 0));
  EXPECT_TRUE(item.drawsCentre());
}

TEST_F(KsGraphicsMarginsPixmapItemTest, AnItemAsLargeAsItsImageDrawsIt1To1EvenWithMargins) {
  KsGraphicsMarginsPixmapItem item;
  item.setPixmap(Striped());
  item.setMargins(KsMargins(3, 3, 3, 3));
  Buffer drawn(60, 20);
  item.paint(&drawn.painter());
  Buffer expected(60, 20);
  // At the image's own size every nine-grid cell maps 1:1, so a plain drawPixmap over the same
  // rect is the reference.
  expected.painter().drawPixmap(0, 0, 60, 20, item.pixmap());
  EXPECT_EQ(drawn.image(), expected.image());
}

TEST_F(KsGraphicsMarginsPixmapItemTest, StretchesTheCentreFromItsSourceColumnsLessTheLast) {
  KsGraphicsMarginsPixmapItem item;
  item.setPixmap(Striped());
  item.setMargins(KsMargins(3, 3, 3, 3));
  item.resize(100, 20);
  Buffer drawn(100, 20);
  item.paint(&drawn.painter());

  // Draws the painter's nine-grid over the whole 100 x 20 item, then repaints the centre (columns
  // 3 to 96, rows 3 to 16, inclusive edges) from a source centre ending at the given column.
  const auto reference = [&item](int lastSourceColumn) {
    auto buffer = std::make_unique<Buffer>(100, 20);
    buffer->painter().drawNineGrid(KsRect(0, 0, 100, 20), item.pixmap(), KsMargins(3, 3, 3, 3));
    buffer->painter().drawPixmap(KsRect::fromEdges(3, 3, 96, 16), item.pixmap(),
                                 KsRect::fromEdges(3, 3, lastSourceColumn, 16));
    return buffer->image();
  };
  // Matching reference(55) but not reference(56) shows that the item samples source columns 3 to
  // 55 and leaves out the blue column 56.
  EXPECT_EQ(drawn.image(), reference(55)) << "columns 3 to 55: one pulled in";
  EXPECT_NE(drawn.image(), reference(56));
  EXPECT_NE(drawn.image().pixel(96, 10), kBlue);
  // Column 97 is the first of the 3-pixel right margin and maps to source column 60 - 3 = 57, so
  // its red is 4 * 57 = 228.
  EXPECT_EQ(drawn.image().pixel(97, 10), qRgb(4 * 57, 200 - 8 * 10, 60)) << "the right edge is drawn 1:1";
}

TEST_F(KsGraphicsMarginsPixmapItemTest, WithoutTheCentreFlagTheCentreStaysTransparent) {
  KsGraphicsMarginsPixmapItem item;
  item.setPixmap(Striped());
  item.setMargins(KsMargins(3, 3, 3, 3));
  item.setDrawCentre(false);
  item.resize(100, 40);
  Buffer drawn(100, 40);
  item.paint(&drawn.painter());
  // (50, 20) lies deep in the centre of a 100 x 40 item, while (1, 1) and (98, 38) lie inside the
  // 3-pixel corner cells.
  EXPECT_EQ(qAlpha(drawn.image().pixel(50, 20)), 0);
  EXPECT_EQ(qAlpha(drawn.image().pixel(1, 1)), 255);
  EXPECT_EQ(qAlpha(drawn.image().pixel(98, 38)), 255);
}

TEST_F(KsGraphicsMarginsPixmapItemTest, WithoutMarginsTheWholeImageIsStretched) {
  KsGraphicsMarginsPixmapItem item;
  item.setPixmap(Striped());
  item.resize(120.4, 30.5);
  Buffer drawn(130, 40);
  item.paint(&drawn.painter());
  Buffer expected(130, 40);
  // The 120.4 x 30.5 size paints like a 120 x 31 pixmap, each side rounded to the nearest pixel;
  // the larger 130 x 40 buffer would show any overrun.
  expected.painter().drawPixmap(0, 0, 120, 31, item.pixmap());
  EXPECT_EQ(drawn.image(), expected.image());
}

TEST_F(KsGraphicsMarginsPixmapItemTest, NothingIsDrawnWithoutAnImageOrAnArea) {
  KsGraphicsMarginsPixmapItem empty;
  empty.resize(10, 10);
  KsGraphicsMarginsPixmapItem flat;
  flat.setPixmap(Striped());
  // A zero width with a valid image still gives no area to paint.
  flat.resize(0, 20);
  Buffer drawn(20, 20);
  empty.paint(&drawn.painter());
  flat.paint(&drawn.painter());
  EXPECT_EQ(paint_testing::MaxAlpha(drawn.image()), 0);
}
