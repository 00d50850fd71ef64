#pragma once
// What other layers need of a device context: the pixels it draws on. The window system makes
// device contexts on windows through a DcTarget; GDI+ draws into whatever surface a DC has.

#include <cstdint>
#include <memory>

#include "gdi/Gdi.h"

namespace winport {

// Premultiplied BGRA, rows top-down, `stride` bytes apart. Empty when `bits` is null.
struct PixelSurface {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  bool empty() const { return bits == nullptr || width <= 0 || height <= 0; }
};

// The drawing target of a device context that is not a memory DC (a window's).
class DcTarget {
 public:
  virtual ~DcTarget() = default;
  virtual PixelSurface surface() = 0;
  // Called after GDI changed the given rectangle of the surface.
  virtual void changed(const RECT& rect) = 0;
};

// A device context over the target; DeleteDC releases it.
HDC CreateTargetDc(std::shared_ptr<DcTarget> target);
// The surface a DC draws on: the DIB section selected into a memory DC (empty for the stand-in
// bitmap), or its target's. Empty for an unknown DC.
PixelSurface SurfaceOfDc(HDC dc);
// The target of a DC made by CreateTargetDc, else null.
std::shared_ptr<DcTarget> TargetOfDc(HDC dc);
// A DC's surface with what keeps its pixels alive: GDI+ binds to the bitmap selected when it starts
// drawing, and goes on drawing into it even when the bitmap is deselected or deleted meanwhile.
struct HeldSurface {
  PixelSurface surface;
  std::shared_ptr<void> keeper;
};
// False for an unknown DC; a memory DC with its stand-in bitmap gives an empty surface.
bool HoldSurfaceOfDc(HDC dc, HeldSurface* held);

// What a region made by CreateRoundRectRgn describes; right and bottom are outside it.
struct RoundRectShape {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int ellipseWidth = 0;
  int ellipseHeight = 0;
};
// False for a handle that is not a live region.
bool ShapeOfRegion(HRGN region, RoundRectShape* shape);

// Tells a DC's target that GDI+ or another layer drew into the rectangle; nothing for memory DCs.
void NotifyDcChanged(HDC dc, const RECT& rect);

}  // namespace winport
