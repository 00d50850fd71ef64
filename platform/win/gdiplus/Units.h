#pragma once
// GDI+ units as pixels: the display is taken to be 96 dots per inch, and world units are pixels
// (no page transform is kept). Internal to the GDI+ layer.

#include "gdiplus/GdiPlus.h"

namespace winport::gdiplus {

constexpr double kDotsPerInch = 96.0;

// False for UnitDisplay (which has no size of its own for pens and fonts) and unknown units.
inline bool PixelsPerUnit(INT unit, double* pixels) {
  switch (unit) {
    case Gdiplus::UnitWorld:
    case Gdiplus::UnitPixel: *pixels = 1.0; return true;
    case Gdiplus::UnitPoint: *pixels = kDotsPerInch / 72.0; return true;
    case Gdiplus::UnitInch: *pixels = kDotsPerInch; return true;
    case Gdiplus::UnitDocument: *pixels = kDotsPerInch / 300.0; return true;
    case Gdiplus::UnitMillimeter: *pixels = kDotsPerInch / 25.4; return true;
    default: return false;
  }
}

}  // namespace winport::gdiplus
