/*
 * Sets a settings object's text, interpolation and compositing values on a GDI+ Graphics.
 */
#include "paint/KsPaintSettings.h"

#include "gdiplus/GdiPlus.h"

void KsPaintSettings::apply(GpGraphics* graphics) const {
  GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(m_textRenderingHint));
  GdipSetInterpolationMode(graphics, static_cast<Gdiplus::InterpolationMode>(m_interpolationMode));
  GdipSetCompositingQuality(graphics, static_cast<Gdiplus::CompositingQuality>(m_compositingQuality));
}

void KsPaintSettings::applyTo(GpGraphics* graphics) {
  // Holds the member defaults, so calls made late at exit still get them.
  static const KsPaintSettings builtIn;
  const KsPaintSettings* settings = instance();
  (settings != nullptr ? settings : &builtIn)->apply(graphics);
}
