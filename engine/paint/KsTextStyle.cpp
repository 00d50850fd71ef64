/*
 * Holds text styles and the process-wide default, and measures text with GDI+ on a scratch
 * Graphics built for each call, so measuring needs no window or paint pass.
 */
#include "paint/KsTextStyle.h"

#include <cmath>

#include "core/KsSingleton.h"
#include "paint/KsGdiplusText.h"
#include "paint/KsPaintSettings.h"

namespace {

constexpr INT kMeasureTrailingSpaces = Gdiplus::StringFormatFlagsMeasureTrailingSpaces;
constexpr INT kNoClip = Gdiplus::StringFormatFlagsNoClip;

struct DefaultTextStyle {
  KsTextStyle style {u"SimSun", 0, 14.0, KsColor(0, 0, 0, 255)};
};

}  // namespace

KsTextStyle::KsTextStyle() : KsTextStyle(defaultStyle()) {}

KsTextStyle::KsTextStyle(const KsString& family, int style, double pixelSize, const KsColor& color)
    : m_family(family), m_style(style), m_pixelSize(pixelSize), m_color(color) {}

const KsTextStyle& KsTextStyle::defaultStyle() {
  // Once the process has destroyed the default at exit, late callers get the built-in one.
  static const DefaultTextStyle* const builtIn = new DefaultTextStyle();
  const DefaultTextStyle* shared = KsSingleton<DefaultTextStyle>::instance();
  return (shared != nullptr ? shared : builtIn)->style;
}

void KsTextStyle::setDefaultPixelSize(double pixelSize) {
  // Only the shared default changes; once it is gone the call does nothing and the built-in size
  // stays.
  if (DefaultTextStyle* shared = KsSingleton<DefaultTextStyle>::instance()) shared->style.setPixelSize(pixelSize);
}

KsRectF KsTextStyle::naturalRect(const KsString& text) const {
  // A layout width of 0 lets GDI+ lay the text out without wrapping.
  return measure(text, 0, kMeasureTrailingSpaces);
}

KsRectF KsTextStyle::boundingRect(const KsString& text, double width) const {
  const KsRectF measured = measure(text, width, kMeasureTrailingSpaces | kNoClip);
  // Example: a measured width of 37.2 becomes 38; the x and y GDI+ reports are dropped.
  return KsRectF(0, 0, std::ceil(measured.width), measured.height);
}

KsRectF KsTextStyle::measure(const KsString& text, double width, int flags) const {
  // A scratch Graphics on a fresh memory DC, with the engine's paint settings.
  const HDC dc = CreateCompatibleDC(nullptr);
  GpGraphics* graphics = nullptr;
  Gdiplus::RectF box {0, 0, 0, 0};
  // If the Graphics or the font cannot be made, the box stays 0, 0, 0, 0.
  if (GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
    // Uses the same paint settings as painting, so text is measured under the rendering hint it is
    // drawn with.
    KsPaintSettings::applyTo(graphics);
    const KsGdiplusFont font(*this);
    const KsGdiplusStringFormat format(flags);
    const Gdiplus::RectF layout {0, 0, static_cast<Gdiplus::REAL>(width), 0};
    if (font.get() != nullptr) {
      GdipMeasureString(graphics, text.data(), text.length(), font.get(), &layout, format.get(), &box, nullptr, nullptr);
    }
    GdipDeleteGraphics(graphics);
  }
  DeleteDC(dc);
  return KsRectF(box.X, box.Y, box.Width, box.Height);
}
