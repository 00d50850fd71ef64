/*
 * Exercises the paint devices: the memory buffer a Buffer paints into, and layers that are painted
 * separately and then composited. The memory device keeps its pixels across begin/end pairs and
 * replaces them only when resized to a new size. Erase clears a rectangle, or the whole surface
 * for an empty one. A layer owns a Graphics only until end() and is drawn through drawLayer, which
 * applies its opacity, greyscale mode and the painter's transform.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "gdi/DeviceSurface.h"
#include "paint/KsLayerPaintDevice.h"
#include "paint/KsTransform.h"
#include "support/PaintFixture.h"

using paint_testing::Buffer;
using paint_testing::InkBounds;

namespace {

class KsPaintDeviceTest : public paint_testing::PaintTest {
 protected:
  // A layer of the size with a red fill over all of it, ended.
  static void PaintRed(KsLayerPaintDevice& layer) {
    KsPainter painter(&layer);
    painter.fillRect(KsRectF(0, 0, layer.size().width, layer.size().height), KsColor(255, 0, 0));
    layer.end();
  }
  // Compares the four bytes of two pixels separately, allowing each to differ by 1. Half-opacity
  // blending can round either way.
  static void ExpectNear(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1)
          << std::hex << actual << " vs " << expected;
    }
  }
};

TEST_F(KsPaintDeviceTest, BufferRowsRunTopDown) {
  Buffer buffer(4, 3);
  buffer.painter().fillRect(KsRectF(0, 0, 4, 1), KsColor(255, 0, 0));
  // The first 32-bit word of the DIB bits is the top-left pixel. Since the red fill covers only
  // the top row, finding it there shows the rows are stored top-down.
  const winport::PixelSurface surface = winport::SurfaceOfDc(buffer.device().dc());
  ASSERT_EQ(surface.height, 3);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(surface.bits)[0], 0xFFFF0000u);
}

TEST_F(KsPaintDeviceTest, BufferKeepsItsPixelsUntilResized) {
  KsMemoryPaintDevice device;
  device.resize(KsSize(6, 6));
  device.begin();
  KsPainter(&device).fillRect(KsRectF(0, 0, 6, 6), KsColor(0, 0, 255));
  device.end();
  device.begin();
  // bits[3] is the fourth byte of the first pixel, its alpha in the little-endian layout of
  // 0xAARRGGBB. It stays 0xFF only if the blue fill survived.
  EXPECT_EQ(winport::SurfaceOfDc(device.dc()).bits[3], 0xFF) << "begin twice keeps the pixels";
  device.end();
  device.resize(KsSize(6, 6));
  device.begin();
  EXPECT_EQ(winport::SurfaceOfDc(device.dc()).bits[3], 0xFF) << "the same size is no resize";
  device.end();
  device.resize(KsSize(7, 6));
  device.begin();
  const winport::PixelSurface surface = winport::SurfaceOfDc(device.dc());
  EXPECT_EQ(surface.width, 7);
  EXPECT_EQ(surface.bits[3], 0) << "a new buffer starts transparent";
  device.end();
}

TEST_F(KsPaintDeviceTest, ResizeInsideAPassStartsAFreshBuffer) {
  KsMemoryPaintDevice device;
  device.resize(KsSize(4, 4));
  device.begin();
  // Resizing between begin and a further begin must replace the 4x4 buffer, so the second begin
  // sees the new width.
  device.resize(KsSize(8, 8));
  device.begin();
  EXPECT_EQ(winport::SurfaceOfDc(device.dc()).width, 8);
  device.end();
}

TEST_F(KsPaintDeviceTest, EraseClearsTheRectangleOrEverything) {
  Buffer buffer(8, 8);
  buffer.painter().fillRect(KsRectF(0, 0, 8, 8), KsColor(255, 0, 0));
  // A false flag leaves the pixels alone even though the rectangle covers the whole buffer.
  buffer.device().erase(KsRect(0, 0, 8, 8), false);
  EXPECT_EQ(buffer.pixel(0, 0), 0xFFFF0000u) << "disabled";
  // KsRect(2, 2, 3, 3) covers pixels 2..4 on each axis, so (4, 4) is cleared and (5, 5) keeps its
  // red.
  buffer.device().erase(KsRect(2, 2, 3, 3), true);
  EXPECT_EQ(buffer.pixel(2, 2), 0u);
  EXPECT_EQ(buffer.pixel(4, 4), 0u);
  EXPECT_EQ(buffer.pixel(5, 5), 0xFFFF0000u);
  // Blending is back on after the erase: half blue over red mixes.
  buffer.painter().fillRect(KsRectF(7, 7, 1, 1), KsColor(0, 0, 255, 128));
  // If the erase had left copy mode on, the pixel would take the fill's alpha of 128. Blending
  // over opaque red keeps it at 0xFF.
  EXPECT_EQ(buffer.pixel(7, 7) & 0xFF000000u, 0xFF000000u);
  buffer.device().erase(KsRect(), true);
  EXPECT_TRUE(InkBounds(buffer.image()).isNull()) << "an empty rectangle clears everything";
}

TEST_F(KsPaintDeviceTest, EraseWithoutAGraphicsDoesNothing) {
  KsMemoryPaintDevice device;
  device.erase(KsRect(), true);
  EXPECT_EQ(device.graphics(), nullptr);
}

TEST_F(KsPaintDeviceTest, LayerStartsTransparentAndCompositesWithItsOpacity) {
  KsLayerPaintDevice layer(KsSize(4, 4));
  ASSERT_NE(layer.graphics(), nullptr);
  EXPECT_EQ(layer.size(), KsSize(4, 4));
  PaintRed(layer);
  EXPECT_EQ(layer.graphics(), nullptr) << "end lets the Graphics go";
  layer.setOpacity(0.5);
  Buffer buffer(6, 6);
  drawLayer(buffer.painter(), layer);
  // Opaque red at 0.5 opacity over transparency comes out as alpha 0x80 with red 0x80,
  // premultiplied. The 4x4 layer stops before (4, 4).
  ExpectNear(buffer.pixel(0, 0), 0x80800000);
  ExpectNear(buffer.pixel(3, 3), 0x80800000);
  EXPECT_EQ(buffer.pixel(4, 4), 0u);
}

TEST_F(KsPaintDeviceTest, GreyLayerTurnsRedIntoItsLuminance) {
  KsLayerPaintDevice layer(KsSize(2, 2));
  PaintRed(layer);
  layer.setColoured(false);
  Buffer buffer(2, 2);
  drawLayer(buffer.painter(), layer);
  // Pure red becomes grey with about 0.299 * 255 = 76 = 0x4C in each channel. At half opacity that
  // halves to 0x26 under alpha 0x80.
  ExpectNear(buffer.pixel(1, 1), 0xFF4C4C4C);

  layer.setOpacity(0.5);
  Buffer half(2, 2);
  drawLayer(half.painter(), layer);
  ExpectNear(half.pixel(1, 1), 0x80262626);
}

TEST_F(KsPaintDeviceTest, LayerFollowsThePaintersTransform) {
  KsLayerPaintDevice layer(KsSize(2, 2));
  PaintRed(layer);
  Buffer buffer(10, 10);
  buffer.painter().setTransform(KsTransform::fromTranslate(5, 3));
  drawLayer(buffer.painter(), layer);
  // The translation moves the 2x2 layer from the origin to (5, 3).
  EXPECT_EQ(InkBounds(buffer.image()), QRect(5, 3, 2, 2));
}

TEST_F(KsPaintDeviceTest, LayerWithoutPixelsDrawsNothing) {
  // A zero width gives the layer no bitmap and no Graphics. Painting into it is then a no-op, and
  // drawing it leaves the buffer untouched.
  KsLayerPaintDevice layer(KsSize(0, 3));
  EXPECT_EQ(layer.bitmap(), nullptr);
  EXPECT_EQ(layer.graphics(), nullptr);
  KsPainter(&layer).fillRect(KsRectF(0, 0, 3, 3), KsColor());
  Buffer buffer(4, 4);
  drawLayer(buffer.painter(), layer);
  EXPECT_TRUE(InkBounds(buffer.image()).isNull());
}

}  // namespace
