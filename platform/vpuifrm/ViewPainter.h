#pragma once
// Paints a tree of views through GDI+, each clipped to its region and its parents': background
// colour, background image (the frame a button's state or a movie's step picks), then what the
// kind shows (text, image), then the children. Hidden views and what they hold are not painted.

#include "gdiplus/GdiPlus.h"
#include "vpuifrm/SkinManager.h"
#include "vpuifrm/View.h"

namespace vp {
namespace dui {

void PaintViews(GpGraphics* graphics, const View& root, SkinManager& skin);

}  // namespace dui
}  // namespace vp
