/*
 * Paints a view tree through the flat GDI+ API, depth first from the root. Each view is clipped to
 * the part of its region inside the area its parents leave visible, and that smaller area is the
 * clip its children get, so nothing paints outside its ancestors. The graphics state is saved
 * before and restored after each view, so one view's clip does not carry over to its siblings.
 * Images and fonts come from the skin manager; a missing one only skips that part.
 */
#include "vpuifrm/ViewPainter.h"

#include <algorithm>

namespace vp {
namespace dui {

namespace {

using Gdiplus::REAL;

// Without overlap the result is inverted, e.g. {0,0,10,10} and {20,0,30,10} give left 20 and right
// 10, which IsEmpty treats as empty.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

void FillRect(GpGraphics* graphics, const RECT& rect, Gdiplus::ARGB colour) {
  GpSolidFill* brush = nullptr;
  if (GdipCreateSolidFill(colour, &brush) != Gdiplus::Ok) return;
  GdipFillRectangle(graphics, brush, static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                    static_cast<REAL>(rect.right - rect.left), static_cast<REAL>(rect.bottom - rect.top));
  GdipDeleteBrush(brush);
}

// The text on one line, placed by the alignment and centred from top to bottom.
void DrawText(GpGraphics* graphics, const View& view, SkinManager& skin) {
  const ViewStyle& style = view.style;
  GpFont* font = skin.font(style.fontSize, style.bold);
  GpStringFormat* format = nullptr;
  if (font == nullptr || GdipStringFormatGetGenericDefault(&format) != Gdiplus::Ok) return;
  const auto length = static_cast<INT>(style.text.size());
  const GpRectF unlimited {0, 0, 0, 0};
  GpRectF box {0, 0, 0, 0};
  // A zero layout rectangle means no limit, so box gets the text's natural size on one line.
  GdipMeasureString(graphics, style.text.c_str(), length, font, &unlimited, format, &box, nullptr, nullptr);
  const RECT& region = view.region;
  const REAL width = static_cast<REAL>(region.right - region.left);
  const REAL height = static_cast<REAL>(region.bottom - region.top);
  REAL x = static_cast<REAL>(region.left);
  // E.g. a region 100 wide and text 40 wide: centred text starts 30 in, right-aligned 60 in; text
  // wider than the region starts left of it and is clipped.
  if (style.align == TextAlign::Center) x += (width - box.Width) / 2;
  if (style.align == TextAlign::Right) x += width - box.Width;
  const GpRectF at {x, static_cast<REAL>(region.top) + (height - box.Height) / 2, 0, 0};
  GpSolidFill* brush = nullptr;
  if (GdipCreateSolidFill(style.color, &brush) != Gdiplus::Ok) return;
  GdipDrawString(graphics, style.text.c_str(), length, font, &at, format, brush);
  GdipDeleteBrush(brush);
}

int BackgroundFrame(const View& view) {
  // A button's state, 0 to 2, picks that frame of its image strip and a movie uses its current
  // frame; any other kind draws frame 0.
  if (view.kind() == ViewKind::Button) return static_cast<int>(view.buttonState);
  if (view.kind() == ViewKind::Movie) return view.movieFrame;
  return 0;
}

void PaintView(GpGraphics* graphics, const View& view, const RECT& clip, SkinManager& skin) {
  // A hidden view, or one never laid out, is skipped with all it holds.
  if (!view.style.visible || !view.laidOut) return;
  const RECT visible = Intersect(clip, view.region);
  if (IsEmpty(visible)) return;
  Gdiplus::GraphicsState state = 0;
  GdipSaveGraphics(graphics, &state);
  GdipSetClipRect(graphics, static_cast<REAL>(visible.left), static_cast<REAL>(visible.top),
                  static_cast<REAL>(visible.right - visible.left), static_cast<REAL>(visible.bottom - visible.top),
                  Gdiplus::CombineModeReplace);
  const ViewStyle& style = view.style;
  if (style.background) FillRect(graphics, view.region, *style.background);
  if (!style.skin.empty()) {
    if (const SkinImage* image = skin.image(style.skin)) image->draw(graphics, view.region, BackgroundFrame(view));
  }
  if (view.kind() == ViewKind::Image && !style.source.empty()) {
    if (const SkinImage* image = skin.image(style.source)) {
      if (style.scale == ScaleType::Center) {
        image->drawCentred(graphics, view.region, style.subImage);
      } else {
        image->draw(graphics, view.region, style.subImage);
      }
    }
  }
  if ((view.kind() == ViewKind::Text || view.kind() == ViewKind::Button) && !style.text.empty()) {
    DrawText(graphics, view, skin);
  }
  for (const std::unique_ptr<View>& child : view.children()) PaintView(graphics, *child, visible, skin);
  GdipRestoreGraphics(graphics, state);
}

}  // namespace

void PaintViews(GpGraphics* graphics, const View& root, SkinManager& skin) {
  // The root's own region is the first clip.
  PaintView(graphics, root, root.region, skin);
}

}  // namespace dui
}  // namespace vp
