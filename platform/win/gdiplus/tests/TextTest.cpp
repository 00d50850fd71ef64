/*
 * Checks text through the flat API: font family lookup, font creation, measuring with
 * GdipMeasureString and drawing with GdipDrawString. Font and Format are scope-bound owners so
 * each test frees what it makes; Format always clones the shared generic default because that one
 * refuses flag changes. TextTest's Measure and Draw build a fresh Format and, for Draw, a solid
 * brush per call, and tests compare the measured box with the ink that InkOf finds on a Canvas
 * image. Flag 0x800 makes trailing spaces count, as TrailingSpacesCountOnlyWhenAsked shows, and
 * 0x4000 lets ink pass the layout box, as LayoutRectangleClipsUnlessNoClip shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/GdiplusFixture.h"

using namespace Gdiplus;
using gdiplus_testing::Canvas;
using gdiplus_testing::InkOf;

namespace {

const char16_t kChinese[] = u"卸载程序正在删除文件";
constexpr ARGB kOpaqueInk = 0xFE000000;  // what the engine draws opaque text with

// A font of a family, freed at the end of the test.
class Font {
 public:
  // When the family is not found no font is created and get() returns null, which tests use to
  // check refusal.
  Font(const char16_t* family, REAL size, INT unit = UnitPixel, INT style = FontStyleRegular) {
    if (GdipCreateFontFamilyFromName(family, nullptr, &m_family) == Ok) {
      EXPECT_EQ(GdipCreateFont(m_family, size, style, unit, &m_font), Ok);
    }
  }
  // The font is deleted before the family it was created from.
  ~Font() {
    if (m_font != nullptr) GdipDeleteFont(m_font);
    if (m_family != nullptr) GdipDeleteFontFamily(m_family);
  }
  GpFont* get() const { return m_font; }

 private:
  GpFontFamily* m_family = nullptr;
  GpFont* m_font = nullptr;
};

// A clone of the generic default format with the given flags.
class Format {
 public:
  // Changing the flags of the generic default itself is refused, so they are set on a clone this
  // object owns.
  explicit Format(INT flags) {
    GpStringFormat* generic = nullptr;
    EXPECT_EQ(GdipStringFormatGetGenericDefault(&generic), Ok);
    EXPECT_EQ(GdipCloneStringFormat(generic, &m_format), Ok);
    EXPECT_EQ(GdipSetStringFormatFlags(m_format, flags), Ok);
  }
  ~Format() { GdipDeleteStringFormat(m_format); }
  GpStringFormat* get() const { return m_format; }

 private:
  GpStringFormat* m_format = nullptr;
};

class TextTest : public gdiplus_testing::GdiplusTest {
 protected:
  static RectF Measure(GpGraphics* graphics, const char16_t* text, const GpFont* font, RectF layout, INT flags,
                       INT* lines = nullptr) {
    Format format(flags);
    // Prefilled with -1 so that an output the call never wrote stands out; the length -1 means the
    // text is null-terminated.
    RectF box {-1, -1, -1, -1};
    EXPECT_EQ(GdipMeasureString(graphics, text, -1, font, &layout, format.get(), &box, nullptr, lines), Ok);
    return box;
  }
  static GpStatus Draw(GpGraphics* graphics, const char16_t* text, const GpFont* font, RectF layout, INT flags,
                       ARGB color = kOpaqueInk) {
    Format format(flags);
    GpSolidFill* brush = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(color, &brush), Ok);
    const GpStatus status = GdipDrawString(graphics, text, -1, font, &layout, format.get(), brush);
    GdipDeleteBrush(brush);
    return status;
  }
};

TEST_F(TextTest, FamiliesAreFoundByNameOrSubstitutedOrRefused) {
  struct Case {
    const char16_t* name;
    GpStatus expected;
  };
  // Names in other scripts, a lower-case spelling and families outside the usual set all resolve;
  // an unknown name and an empty one fail.
  const Case cases[] = {
      {u"SimSun", Ok},          {u"宋体", Ok},          {u"NSimSun", Ok},       {u"新宋体", Ok},
      {u"Microsoft YaHei", Ok}, {u"微软雅黑", Ok},      {u"simsun", Ok},        {u"DejaVu Sans", Ok},
      {u"WenQuanYi Micro Hei", Ok}, {u"No Such Family 7", FontFamilyNotFound}, {u"", FontFamilyNotFound},
  };
  for (const Case& c : cases) {
    // A non-null sentinel shows that a failed lookup writes null to the output rather than leaving
    // it as it was.
    GpFontFamily* family = reinterpret_cast<GpFontFamily*>(1);
    EXPECT_EQ(GdipCreateFontFamilyFromName(c.name, nullptr, &family), c.expected);
    if (c.expected == Ok) {
      EXPECT_NE(family, nullptr);
      GdipDeleteFontFamily(family);
    } else {
      EXPECT_EQ(family, nullptr);
    }
  }
}

TEST_F(TextTest, ChineseTextInSimSunHasInkBelowFullAlpha) {
  Canvas canvas(200, 40);
  Font font(u"SimSun", 14);
  ASSERT_NE(font.get(), nullptr);
  ASSERT_EQ(Draw(canvas.graphics(), kChinese, font.get(), RectF {0, 0, 200, 40}, 0x800), Ok);
  const gdiplus_testing::Ink ink = InkOf(canvas.image());
  ASSERT_FALSE(ink.bounds.isNull());
  EXPECT_GT(ink.bounds.width(), 100) << "ten characters of 14 pixels";
  // Opaque text is drawn with alpha 0xFE, so the strongest ink should be near full but never 255.
  EXPECT_GT(ink.maxAlpha, 200);
  EXPECT_LE(ink.maxAlpha, 254);
}

TEST_F(TextTest, UnknownFamilyDrawsAndMeasuresNothing) {
  Canvas canvas(100, 30);
  Font font(u"No Such Family 7", 14);
  EXPECT_EQ(font.get(), nullptr);
  GpFont* none = reinterpret_cast<GpFont*>(1);
  // A null family is refused and the output pointer is reset to null from its sentinel value.
  EXPECT_EQ(GdipCreateFont(nullptr, 14, 0, UnitPixel, &none), InvalidParameter);
  EXPECT_EQ(none, nullptr);
  // Drawing with a null font fails and leaves the canvas without any ink.
  EXPECT_EQ(Draw(canvas.graphics(), u"text", font.get(), RectF {0, 0, 100, 30}, 0), InvalidParameter);
  EXPECT_TRUE(InkOf(canvas.image()).bounds.isNull());
}

TEST_F(TextTest, InkLiesInTheMeasuredBoxAndSpansItWithinThePadding) {
  struct Case {
    const char16_t* family;
    const char16_t* text;
    REAL size;
  };
  const Case cases[] = {{u"SimSun", kChinese, 14}, {u"SimSun", u"Uninstall 卸载", 12}, {u"DejaVu Sans", u"Hello world", 16}};
  for (const Case& c : cases) {
    Canvas canvas(300, 60);
    Font font(c.family, c.size);
    // A zero-size layout box sets no width or height limit, so the box is only the text's own
    // extent placed at (10, 10).
    const RectF box = Measure(canvas.graphics(), c.text, font.get(), RectF {10, 10, 0, 0}, 0x800);
    ASSERT_EQ(Draw(canvas.graphics(), c.text, font.get(), RectF {10, 10, 0, 0}, 0x800), Ok);
    const QRect ink = InkOf(canvas.image()).bounds;
    // Horizontal padding of size / 6 is expected on each side of the ink, e.g. 2 pixels for the
    // 12-pixel font, and the checks allow 2 pixels of slack.
    const double padding = c.size / 6.0;
    EXPECT_EQ(box.X, 10);
    EXPECT_EQ(box.Y, 10);
    EXPECT_GE(ink.top(), box.Y);
    // QRect::bottom() and right() are inclusive, hence the + 1 to turn them into an edge.
    EXPECT_LE(ink.bottom() + 1, box.Y + box.Height);
    EXPECT_NEAR(ink.left(), box.X + padding, 2) << static_cast<int>(c.size);
    EXPECT_NEAR(ink.right() + 1, box.X + box.Width - padding, 2) << static_cast<int>(c.size);
  }
}

TEST_F(TextTest, NarrowerWrapGivesATallerBoxWithinTheWidth) {
  Canvas canvas(10, 10);
  Font font(u"SimSun", 14);
  INT wideLines = 0;
  INT narrowLines = 0;
  // With 0x4800 the measure allows wrapping: a 400-pixel width holds the text in one line, while
  // 60 pixels forces at least three.
  const RectF wide = Measure(canvas.graphics(), kChinese, font.get(), RectF {0, 0, 400, 0}, 0x4800, &wideLines);
  const RectF narrow = Measure(canvas.graphics(), kChinese, font.get(), RectF {0, 0, 60, 0}, 0x4800, &narrowLines);
  EXPECT_EQ(wideLines, 1);
  EXPECT_GT(narrowLines, 2);
  EXPECT_GT(narrow.Height, wide.Height * 2);
  EXPECT_LE(narrow.Width, 60);
  const RectF unwrapped = Measure(canvas.graphics(), kChinese, font.get(), RectF {0, 0, 0, 0}, 0x800);
  // A zero-size layout does not wrap, so it must measure the same width as the one-line wide case.
  EXPECT_FLOAT_EQ(unwrapped.Width, wide.Width);
}

// A text drawn into the very box it measured keeps to one line, whatever float rounding the box's
// width took (the padding of a 14-pixel font, 14 / 6, has no exact float).
TEST_F(TextTest, ATextFitsTheBoxItMeasured) {
  Canvas canvas(10, 10);
  // Measures five sizes, two styles and three texts, 30 combinations, in an unbounded layout and
  // then again inside the returned box.
  for (const REAL size : {12.0f, 13.0f, 14.0f, 17.0f, 22.0f}) {
    for (const INT style : {FontStyleRegular, FontStyleBold}) {
      for (const char16_t* text : {u"卸载已完成！", u"正在卸载", u"Clean finish"}) {
        Font font(u"SimSun", size, UnitPixel, style);
        const RectF box = Measure(canvas.graphics(), text, font.get(), RectF {}, 0x800);
        INT lines = 0;
        Measure(canvas.graphics(), text, font.get(), box, 0x800, &lines);
        EXPECT_EQ(lines, 1) << "size " << size << " style " << style;
      }
    }
  }
}

TEST_F(TextTest, TrailingSpacesCountOnlyWhenAsked) {
  Canvas canvas(10, 10);
  Font font(u"DejaVu Sans", 14);
  const RectF with = Measure(canvas.graphics(), u"ab   ", font.get(), RectF {}, 0x800);
  const RectF without = Measure(canvas.graphics(), u"ab   ", font.get(), RectF {}, 0);
  const RectF bare = Measure(canvas.graphics(), u"ab", font.get(), RectF {}, 0x800);
  // Three trailing spaces add more than 5 pixels only with 0x800; without it the measure equals
  // that of the bare text.
  EXPECT_GT(with.Width, without.Width + 5);
  EXPECT_FLOAT_EQ(without.Width, bare.Width);
}

TEST_F(TextTest, EmptyTextMeasuresEmptyAtTheLayoutOrigin) {
  Canvas canvas(10, 10);
  Font font(u"SimSun", 14);
  // Empty text still places its empty box at the layout origin rather than at zero.
  const RectF box = Measure(canvas.graphics(), u"", font.get(), RectF {3, 4, 0, 0}, 0x800);
  EXPECT_EQ(box.X, 3);
  EXPECT_EQ(box.Y, 4);
  EXPECT_EQ(box.Width, 0);
  EXPECT_EQ(box.Height, 0);
  EXPECT_EQ(Draw(canvas.graphics(), u"", font.get(), RectF {0, 0, 10, 10}, 0), Ok);
}

TEST_F(TextTest, LineBreaksMakeLines) {
  Canvas canvas(10, 10);
  Font font(u"SimSun", 14);
  INT lines = 0;
  const RectF one = Measure(canvas.graphics(), u"ab", font.get(), RectF {}, 0, &lines);
  EXPECT_EQ(lines, 1);
  // A CRLF pair counts as one break, so two breaks give three lines, each about as tall as one
  // line.
  const RectF three = Measure(canvas.graphics(), u"ab\r\ncd\nef", font.get(), RectF {}, 0, &lines);
  EXPECT_EQ(lines, 3);
  EXPECT_NEAR(three.Height, 3 * one.Height, 1);
}

TEST_F(TextTest, PointsArePixelsAtNinetySixDotsPerInch) {
  Canvas canvas(10, 10);
  // At 96 dots per inch, 9 points are 9 * 96 / 72 = 12 pixels, so both fonts must measure the
  // same.
  Font points(u"DejaVu Sans", 9, UnitPoint);
  Font pixels(u"DejaVu Sans", 12, UnitPixel);
  const RectF a = Measure(canvas.graphics(), u"Measure", points.get(), RectF {}, 0);
  const RectF b = Measure(canvas.graphics(), u"Measure", pixels.get(), RectF {}, 0);
  EXPECT_FLOAT_EQ(a.Width, b.Width);
  EXPECT_FLOAT_EQ(a.Height, b.Height);
  Font bold(u"DejaVu Sans", 12, UnitPixel, FontStyleBold);
  EXPECT_GT(Measure(canvas.graphics(), u"Measure", bold.get(), RectF {}, 0).Width, b.Width);
}

TEST_F(TextTest, LayoutRectangleClipsUnlessNoClip) {
  Font font(u"SimSun", 14);
  Canvas clipped(100, 40);
  // A layout only 6 pixels tall clips the ink to rows 0 to 5; with 0x4000 the glyphs reach below
  // row 8.
  ASSERT_EQ(Draw(clipped.graphics(), u"卸载卸载", font.get(), RectF {0, 0, 100, 6}, 0), Ok);
  const QRect cut = InkOf(clipped.image()).bounds;
  ASSERT_FALSE(cut.isNull());
  EXPECT_LE(cut.bottom(), 5);
  Canvas free(100, 40);
  ASSERT_EQ(Draw(free.graphics(), u"卸载卸载", font.get(), RectF {0, 0, 100, 6}, 0x4000), Ok);
  EXPECT_GT(InkOf(free.image()).bounds.bottom(), 8);
}

TEST_F(TextTest, TranslucentInkStaysTranslucent) {
  Canvas canvas(100, 30);
  Font font(u"SimSun", 14);
  // The brush alpha 0x80 is 128, and the ink may not get more opaque than that.
  ASSERT_EQ(Draw(canvas.graphics(), u"卸载", font.get(), RectF {0, 0, 100, 30}, 0, 0x80000000), Ok);
  const gdiplus_testing::Ink ink = InkOf(canvas.image());
  EXPECT_GT(ink.maxAlpha, 0);
  EXPECT_LE(ink.maxAlpha, 128);
}

TEST_F(TextTest, ScratchDcMeasuresLikeABackBuffer) {
  Canvas canvas(10, 10);
  Font font(u"SimSun", 12);
  // A memory DC made with a null reference DC must measure the same as the canvas graphics.
  const HDC scratch = CreateCompatibleDC(nullptr);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(scratch, &graphics), Ok);
  const RectF a = Measure(graphics, kChinese, font.get(), RectF {}, 0x800);
  const RectF b = Measure(canvas.graphics(), kChinese, font.get(), RectF {}, 0x800);
  EXPECT_GT(a.Width, 0);
  EXPECT_FLOAT_EQ(a.Width, b.Width);
  EXPECT_FLOAT_EQ(a.Height, b.Height);
  GdipDeleteGraphics(graphics);
  DeleteDC(scratch);
}

TEST_F(TextTest, GenericDefaultIsSharedAndItsClonesCarryFlags) {
  GpStringFormat* generic = nullptr;
  GpStringFormat* again = nullptr;
  ASSERT_EQ(GdipStringFormatGetGenericDefault(&generic), Ok);
  ASSERT_EQ(GdipStringFormatGetGenericDefault(&again), Ok);
  // The generic default is one shared object, so both calls return the same pointer.
  EXPECT_EQ(generic, again);
  INT flags = -1;
  ASSERT_EQ(GdipGetStringFormatFlags(generic, &flags), Ok);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(GdipSetStringFormatFlags(generic, 0x800), InvalidParameter) << "the shared format stays as it is";
  GpStringFormat* clone = nullptr;
  ASSERT_EQ(GdipCloneStringFormat(generic, &clone), Ok);
  // flags is still 0 here, so the clone ends up with exactly 0x4800.
  ASSERT_EQ(GdipSetStringFormatFlags(clone, flags | 0x4800), Ok);
  ASSERT_EQ(GdipGetStringFormatFlags(clone, &flags), Ok);
  EXPECT_EQ(flags, 0x4800);
  EXPECT_EQ(GdipDeleteStringFormat(clone), Ok);
  EXPECT_EQ(GdipDeleteStringFormat(generic), Ok);
  // Deleting the shared format reports Ok but leaves it usable.
  ASSERT_EQ(GdipGetStringFormatFlags(generic, &flags), Ok) << "deleting the shared one does nothing";
}

TEST_F(TextTest, FontsRefuseBadSizesAndUnits) {
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipCreateFontFamilyFromName(u"SimSun", nullptr, &family), Ok);
  GpFont* font = nullptr;
  // Zero, negative, NaN and very large sizes are refused, and so is the display unit.
  for (REAL size : {0.0f, -3.0f, NAN, 1e9f}) EXPECT_EQ(GdipCreateFont(family, size, 0, UnitPixel, &font), InvalidParameter);
  EXPECT_EQ(GdipCreateFont(family, 12, 0, UnitDisplay, &font), InvalidParameter);
  EXPECT_EQ(GdipCreateFont(family, 0.4f, 0, UnitPixel, &font), Ok) << "smaller than a pixel still makes a font";
  GdipDeleteFont(font);
  GdipDeleteFontFamily(family);
  // Any non-null collection is refused with NotImplemented; the value 8 only stands in as
  // non-null.
  GpFontCollection* collection = reinterpret_cast<GpFontCollection*>(8);
  EXPECT_EQ(GdipCreateFontFamilyFromName(u"SimSun", collection, &family), NotImplemented);
}

}  // namespace
