#pragma once
// How a text is drawn: family, GDI+ style bits (1 bold, 2 italic, 4 underline, 8 strikeout), pixel
// size and colour; and how large a text is in that style. A default-constructed style copies the
// process-wide default (SimSun, 14 pixels, plain, opaque black), which is made on first use.

#include "core/KsString.h"
#include "paint/KsColor.h"
#include "scene/KsGeometry.h"

class KsTextStyle {
 public:
  enum StyleBits { Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };

  KsTextStyle();
  KsTextStyle(const KsString& family, int style, double pixelSize, const KsColor& color);

  // The process-wide default (made on first use).
  static const KsTextStyle& defaultStyle();
  // Changes the default's pixel size; styles made afterwards take it.
  static void setDefaultPixelSize(double pixelSize);

  const KsString& family() const { return m_family; }
  void setFamily(const KsString& family) { m_family = family; }
  int style() const { return m_style; }
  void setStyle(int style) { m_style = style; }
  double pixelSize() const { return m_pixelSize; }
  void setPixelSize(double pixelSize) { m_pixelSize = pixelSize; }
  const KsColor& color() const { return m_color; }
  void setColor(const KsColor& color) { m_color = color; }

  // The bounding box GDI+ reports for the unwrapped text, trailing blanks included; empty for a
  // family that is not installed.
  KsRectF naturalRect(const KsString& text) const;
  // 0, 0, the width rounded up to a whole number and the height of the text wrapped at `width`.
  KsRectF boundingRect(const KsString& text, double width) const;

 private:
  KsRectF measure(const KsString& text, double width, int extraFlags) const;

  KsString m_family;
  int m_style = 0;
  double m_pixelSize = 14.0;
  KsColor m_color;
};
