/*
 * Tests KsPixmap decoding and its sharing through KsImageCache. Pixmaps built from bytes, file
 * paths or URLs share one reference-counted KsImage per key, and the cache itself holds one
 * reference. Undecodable data is cached as a null entry that later bytes cannot replace.
 * Unresolvable URLs give a null pixmap with no entry at all. Animated GIFs expose frames,
 * per-frame delays and a wrapping active frame. Clearing the cache or stopping GDI+ drops the
 * cache's references, while handles still held keep their images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "GifWriter.h"
#include "gdiplus/GdiPlus.h"
#include "paint/KsGdiplus.h"
#include "paint/KsImage.h"
#include "paint/KsImageCache.h"
#include "paint/KsPixmap.h"
#include "resource/KsUrl.h"
#include "support/PaintFixture.h"
#include "testing/TempHome.h"

using gif_testing::FilledFrame;
using gif_testing::MakeGif;
using paint_testing::BytesOf;
using paint_testing::PngBytes;

namespace {

class KsPixmapTest : public paint_testing::PaintTest {
 protected:
  // An opaque red PNG of the size, as encoded bytes.
  static KsByteArray Png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return PngBytes(image);
  }
  // Each frame's last argument is read back by frameDelay as ten times its value, so 30, 20, 0 and
  // 50 become 300, 200, 0 and 500.
  static KsByteArray FourFrameGif() {
    return BytesOf(MakeGif(2, 2, {FilledFrame(2, 2, 0, 30), FilledFrame(2, 2, 1, 20), FilledFrame(2, 2, 2, 0),
                                  FilledFrame(2, 2, 3, 50)}));
  }
};

TEST_F(KsPixmapTest, SameKeyIsOneEntryCountedOncePerHandlePlusTheCache) {
  const KsPixmap first(Png(3, 2), u"pixmap:shared");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), KsSize(3, 2));
  // Empty bytes do not matter here: the key is already cached, so the existing entry is returned
  // without decoding.
  const KsPixmap second(KsByteArray(), u"pixmap:shared");
  EXPECT_EQ(second.image(), first.image()) << "found by key, not decoded again";
  // Three references: first, second and the cache.
  EXPECT_EQ(first.image()->refCount(), 3);
  {
    const KsPixmap third = second;
    // The copy adds one reference and gives it back when it goes out of scope.
    EXPECT_EQ(first.image()->refCount(), 4);
  }
  EXPECT_EQ(first.image()->refCount(), 3);
  EXPECT_TRUE(KsImageCache::instance()->contains(u"pixmap:shared"));
}

TEST_F(KsPixmapTest, StillImageHasOneFrameAndNoDelay) {
  KsPixmap pixmap(Png(4, 4), u"pixmap:still");
  EXPECT_EQ(pixmap.frameCount(), 1);
  EXPECT_EQ(pixmap.frameDelay(), 0);
  // A still image has one frame, so any index selects frame 0.
  pixmap.setActiveFrame(3);
  EXPECT_EQ(pixmap.activeFrame(), 0);
}

TEST_F(KsPixmapTest, AnimatedGifFramesAndTheirDelays) {
  KsPixmap pixmap(FourFrameGif(), u"pixmap:animated");
  ASSERT_EQ(pixmap.frameCount(), 4);
  const int delays[] = {300, 200, 0, 500};
  for (int frame = 0; frame < 4; ++frame) {
    pixmap.setActiveFrame(frame);
    EXPECT_EQ(pixmap.frameDelay(), delays[frame]) << frame;
  }
  // Indexes wrap around the four frames: 6 selects 2 and -1 selects 3.
  pixmap.setActiveFrame(6);
  EXPECT_EQ(pixmap.activeFrame(), 2);
  pixmap.setActiveFrame(-1);
  EXPECT_EQ(pixmap.activeFrame(), 3);
  // The selected frame is what is drawn: frame 3 is white.
  paint_testing::Buffer buffer(2, 2);
  buffer.painter().drawPixmap(0, 0, 2, 2, pixmap);
  EXPECT_EQ(buffer.pixel(1, 1), 0xFFFFFFFFu);
}

TEST_F(KsPixmapTest, DelayReadPastThePropertyIsZero) {
  // A property item of three delays, as GDI+ lays it out in its buffer.
  std::vector<unsigned char> buffer(sizeof(Gdiplus::PropertyItem) + 3 * sizeof(LONG));
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  item->id = Gdiplus::PropertyTagFrameDelay;
  item->type = Gdiplus::PropertyTagTypeLong;
  item->length = 3 * sizeof(LONG);
  item->value = buffer.data() + sizeof(Gdiplus::PropertyItem);
  const LONG values[3] = {7, 8, 9};
  std::memcpy(item->value, values, sizeof values);
  const auto size = static_cast<unsigned>(buffer.size());
  // ksFrameDelayOf returns the stored value unscaled, 7 rather than 70. It gives 0 for an index
  // outside the item, for a buffer or length too short to hold the value, for a value pointer
  // outside the buffer, and for a null item.
  EXPECT_EQ(ksFrameDelayOf(item, size, 0), 7);
  EXPECT_EQ(ksFrameDelayOf(item, size, 2), 9);
  EXPECT_EQ(ksFrameDelayOf(item, size, 3), 0);
  EXPECT_EQ(ksFrameDelayOf(item, size, -1), 0);
  EXPECT_EQ(ksFrameDelayOf(item, size - 4, 2), 0) << "the buffer ends before the third value";
  item->length = 2 * sizeof(LONG);
  EXPECT_EQ(ksFrameDelayOf(item, size, 2), 0) << "the item holds two values";
  item->value = buffer.data() + buffer.size() + 64;
  EXPECT_EQ(ksFrameDelayOf(item, size, 0), 0) << "values outside the buffer";
  EXPECT_EQ(ksFrameDelayOf(nullptr, size, 0), 0);
}

TEST_F(KsPixmapTest, BrokenOrOversizedImagesAreNullPixmapsCachedUnderTheirKey) {
  struct Case {
    const char16_t* key;
    KsByteArray bytes;
  };
  std::string cut = MakeGif(3, 3, {FilledFrame(3, 3, 1, 5)});
  // Cutting the GIF to 14 bytes leaves a stream that cannot be decoded.
  cut.resize(14);
  const Case cases[] = {
      {u"pixmap:garbage", BytesOf(std::string(200, 'x'))},
      {u"pixmap:cut-gif", BytesOf(cut)},
      {u"pixmap:too-wide", BytesOf(MakeGif(20000, 2, {FilledFrame(1, 1, 0, 0)}))},
      {u"pixmap:too-many-bytes", BytesOf(MakeGif(8192, 8192, {FilledFrame(1, 1, 0, 0), FilledFrame(1, 1, 0, 0)}))},
      {u"pixmap:empty", KsByteArray()},
  };
  for (const Case& c : cases) {
    const KsPixmap pixmap(c.bytes, c.key);
    EXPECT_TRUE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), KsSize(0, 0));
    EXPECT_EQ(pixmap.frameCount(), 0);
    // A failed decode still creates a KsImage, which is what the cache holds under the key.
    ASSERT_NE(pixmap.image(), nullptr);
    EXPECT_TRUE(KsImageCache::instance()->contains(c.key));
    // The key is answered from the cache: good bytes later do not replace the failed entry.
    const KsPixmap again(Png(2, 2), c.key);
    EXPECT_EQ(again.image(), pixmap.image());
    EXPECT_TRUE(again.isNull());
    paint_testing::Buffer buffer(2, 2);
    // Drawing a null entry leaves the buffer transparent.
    buffer.painter().drawPixmap(0, 0, 2, 2, again);
    EXPECT_EQ(buffer.pixel(0, 0), 0u);
  }
}

TEST_F(KsPixmapTest, FilesLoadByPathAndMissingOnesStayNull) {
  ks_testing::TempHome home;
  const std::string path = (home.path() / "image.png").string();
  const KsByteArray png = Png(5, 3);
  std::ofstream(path, std::ios::binary).write(png.data(), png.length());
  // A path alone is both the file to read and the cache key.
  const KsPixmap loaded{KsString(path.c_str())};
  EXPECT_EQ(loaded.size(), KsSize(5, 3));
  const KsString missing((home.path() / "missing.png").string().c_str());
  const KsPixmap absent(missing);
  EXPECT_TRUE(absent.isNull());
  // A file that cannot be read is still cached, as a null entry under its path.
  EXPECT_TRUE(KsImageCache::instance()->contains(missing));
  EXPECT_TRUE(KsPixmap(KsString()).isNull());
}

TEST_F(KsPixmapTest, EntryOutlivesTheCacheClearWhileAPixmapHoldsIt) {
  KsPixmap held(Png(2, 2), u"pixmap:held");
  KsImage* entry = held.image();
  const int id = entry->id();
  // clear drops only the cache's reference. The pixmap's own reference keeps the entry alive and
  // drawable.
  KsImageCache::instance()->clear();
  EXPECT_FALSE(KsImageCache::instance()->contains(u"pixmap:held"));
  EXPECT_EQ(entry->refCount(), 1);
  EXPECT_FALSE(held.isNull());
  EXPECT_EQ(held.size(), KsSize(2, 2));
  // With the key no longer cached, the same key decodes a new entry with a higher id.
  const KsPixmap fresh(Png(2, 2), u"pixmap:held");
  EXPECT_NE(fresh.image(), entry);
  EXPECT_GT(fresh.image()->id(), id) << "ids are never given twice";
}

TEST_F(KsPixmapTest, ThemeImagesDecodeAtTheirSizes) {
  struct Case {
    const char* name;
    KsSize size;
  };
  const Case cases[] = {
      {"ksgui:close_normal.png", KsSize(44, 22)},   {"ksgui:shadow.png", KsSize(60, 60)},
      {"ksgui:mask_mainframe.png", KsSize(210, 510)}, {"ksgui:checkbox_default_disable.png", KsSize(15, 15)},
      {"ksgui:edit_focus.png", KsSize(22, 22)},     {"ksgui:slider_normal.png", KsSize(12, 21)},
  };
  for (const Case& c : cases) {
    // Theme images are read through URLs, each a single-frame image of its own size.
    const KsPixmap pixmap = KsPixmap::fromUrl(KsUrl(c.name));
    EXPECT_FALSE(pixmap.isNull()) << c.name;
    EXPECT_EQ(pixmap.size(), c.size) << c.name;
    EXPECT_EQ(pixmap.frameCount(), 1) << c.name;
  }
}

TEST_F(KsPixmapTest, UrlIsTheCacheKey) {
  const KsUrl url("ksgui:close_hover.png");
  const KsPixmap first = KsPixmap::fromUrl(url);
  // The second URL form reaches the same entry as the first. The cache key is the URL's
  // toString().
  const KsPixmap second = KsPixmap::fromUrl(KsUrl("dll:///theme/gui/close_hover.png"));
  EXPECT_EQ(first.image(), second.image());
  EXPECT_TRUE(KsImageCache::instance()->contains(url.toString()));
  // Two handles plus the cache.
  EXPECT_EQ(first.image()->refCount(), 3);
  paint_testing::Buffer buffer(44, 22);
  buffer.painter().drawPixmap(0, 0, 44, 22, first);
  EXPECT_FALSE(paint_testing::InkBounds(buffer.image()).isNull()) << "a theme image draws";
}

TEST_F(KsPixmapTest, MissingResourcesAreNullAndNotCached) {
  for (const char* name : {"ksgui:no_such_image.png", "nowhere://host/image.png", "uninstall:unknown.png"}) {
    const KsUrl url(name);
    // Unlike broken bytes, an unresolvable URL gives no KsImage at all and adds nothing to the
    // cache.
    EXPECT_TRUE(KsPixmap::fromUrl(url).isNull()) << name;
    EXPECT_EQ(KsPixmap::fromUrl(url).image(), nullptr) << name;
    EXPECT_FALSE(KsImageCache::instance()->contains(url.toString())) << name;
  }
}

TEST_F(KsPixmapTest, FileUrlsReadTheFile) {
  ks_testing::TempHome home;
  const std::string path = (home.path() / "from-url.png").string();
  const KsByteArray png = Png(7, 3);
  std::ofstream(path, std::ios::binary).write(png.data(), png.length());
  // A bare file path works as a URL and reads the file.
  const KsPixmap pixmap = KsPixmap::fromUrl(KsUrl(path.c_str()));
  EXPECT_EQ(pixmap.size(), KsSize(7, 3));
  const KsByteArray broken = BytesOf("not an image");
  const std::string brokenPath = (home.path() / "broken.png").string();
  std::ofstream(brokenPath, std::ios::binary).write(broken.data(), broken.length());
  const KsUrl brokenUrl(brokenPath.c_str());
  EXPECT_TRUE(KsPixmap::fromUrl(brokenUrl).isNull());
  // A found file that fails to decode is cached as null, whereas a URL that resolves to nothing is
  // not cached.
  EXPECT_TRUE(KsImageCache::instance()->contains(brokenUrl.toString())) << "a broken image is cached as null";
}

TEST_F(KsPixmapTest, StoppingGdiplusEmptiesTheCacheFirst) {
  KsPixmap held(Png(2, 2), u"pixmap:before-stop");
  // Stopping GDI+ first empties the cache, so the entry is gone before GDI+ shuts down.
  stopGdiplus();
  EXPECT_FALSE(KsImageCache::instance()->contains(u"pixmap:before-stop"));
  GpSolidFill* brush = nullptr;
  EXPECT_EQ(GdipCreateSolidFill(0, &brush), Gdiplus::GdiplusNotInitialized);
  held = KsPixmap();  // the last handle disposes its image after the shut-down, harmlessly
  // GDI+ is started again for the tests that follow.
  ASSERT_TRUE(startGdiplus());
}

}  // namespace
