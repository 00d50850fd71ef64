/*
 * Checks that a KsApplication keeps GDI+ running while it lives and that, when it goes, the image
 * cache is emptied and GDI+ stopped. It then shows that a second start succeeds and a single stop
 * still ends GDI+.
 */
#include <gtest/gtest.h>

#include "core/KsApplication.h"
#include "gdiplus/GdiPlus.h"
#include "paint/KsGdiplus.h"
#include "paint/KsImageCache.h"
#include "paint/KsPixmap.h"
#include "support/PaintFixture.h"

namespace {

// Creating a brush fails until GDI+ is started, so success means GDI+ is up. The brush is freed
// straight away.
bool GdiplusAnswers() {
  GpSolidFill* brush = nullptr;
  if (GdipCreateSolidFill(0, &brush) != Gdiplus::Ok) return false;
  GdipDeleteBrush(brush);
  return true;
}

TEST(KsGdiplusTest, ApplicationStartsGdiplusAndStopsItAfterEmptyingTheImageCache) {
  stopGdiplus();
  ASSERT_FALSE(GdiplusAnswers());
  {
    KsApplication application;
    EXPECT_TRUE(GdiplusAnswers());
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const KsPixmap pixmap(paint_testing::PngBytes(image), u"gdiplus:cached");
    EXPECT_FALSE(pixmap.isNull());
  }
  EXPECT_FALSE(GdiplusAnswers());
  EXPECT_FALSE(KsImageCache::instance()->contains(u"gdiplus:cached"));
  ASSERT_TRUE(startGdiplus());
  EXPECT_TRUE(startGdiplus()) << "a second start keeps the first";
  stopGdiplus();
  EXPECT_FALSE(GdiplusAnswers()) << "one stop ends it";
}

}  // namespace
