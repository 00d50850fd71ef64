/*
 * Checks the plain pixmap item and the rect item. The pixmap item takes its image's size when
 * given a pixmap, and then stretches the image over its rect shifted by its offset; a null image
 * paints nothing. The rect item fills white until given a colour, and a fully transparent colour
 * leaves the buffer empty.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "support/PaintFixture.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsRectItem.h"

using paint_testing::Buffer;

namespace {

class KsGraphicsPixmapItemTest : public paint_testing::PaintTest {};

KsPixmap Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  // The width goes into the name, so fills of different widths get different names.
  return KsPixmap(paint_testing::PngBytes(image), KsString(u"test:filled") + KsString::number(width));
}

}  // namespace

TEST_F(KsGraphicsPixmapItemTest, TakesItsImagesSizeAndDrawsItStretchedFromTheOffset) {
  KsGraphicsPixmapItem item;
  item.setPos(40, 40);
  item.setPixmap(Filled(10, 6, qRgb(200, 0, 0)));
  // Geometry is the position (40, 40) plus the 10 x 6 image size.
  EXPECT_EQ(item.geometry(), KsRectF(40, 40, 10, 6));
  item.setRect(KsRectF(0, 0, 20.5, 8));
  item.setOffset(KsPointF(1.5, 2.4));
  Buffer drawn(40, 20);
  item.paint(&drawn.painter());
  // The 20.5 x 8 rect shifted by (1.5, 2.4) puts ink from column 2 through 22 (the right edge at
  // 1.5 + 20.5 = 22) and rows 2 through 9, which gives QRect(2, 2, 21, 8).
  EXPECT_EQ(paint_testing::InkBounds(drawn.image()), QRect(2, 2, 21, 8));
}

TEST_F(KsGraphicsPixmapItemTest, ANullImageDrawsNothing) {
  KsGraphicsPixmapItem item;
  item.setRect(KsRectF(0, 0, 10, 10));
  Buffer drawn(10, 10);
  item.paint(&drawn.painter());
  EXPECT_EQ(paint_testing::MaxAlpha(drawn.image()), 0);
}

TEST_F(KsGraphicsPixmapItemTest, ARectItemFillsWhiteUntilGivenAColourAndATransparentOneShowsNothing) {
  KsGraphicsRectItem item;
  item.setRect(KsRectF(2, 2, 5, 5));
  Buffer white(10, 10);
  item.paint(&white.painter());
  // (4, 4) falls inside the rect from 2 to 6, and (8, 8) falls outside it and stays fully
  // transparent.
  EXPECT_EQ(white.pixel(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(white.pixel(8, 8), 0u);

  item.setFillColor(KsColor(0, 0, 0, 0));
  Buffer clear(10, 10);
  item.paint(&clear.painter());
  EXPECT_EQ(paint_testing::MaxAlpha(clear.image()), 0);
}
