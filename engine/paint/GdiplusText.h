#pragma once
// The GDI+ objects a text needs, made from a text style and freed at the end of the scope: the
// font (null, like its family, when the family is not installed) and a clone of the generic
// default string format with extra flags. Shared by the painter and text measuring.

#include "gdiplus/GdiPlus.h"
#include "paint/KsTextStyle.h"

class GdiplusFont {
 public:
  explicit GdiplusFont(const KsTextStyle& style) {
    if (GdipCreateFontFamilyFromName(style.family().data(), nullptr, &m_family) != Gdiplus::Ok) return;
    GdipCreateFont(m_family, static_cast<Gdiplus::REAL>(style.pixelSize()), style.style(), Gdiplus::UnitPixel, &m_font);
  }
  ~GdiplusFont() {
    if (m_font != nullptr) GdipDeleteFont(m_font);
    if (m_family != nullptr) GdipDeleteFontFamily(m_family);
  }
  GdiplusFont(const GdiplusFont&) = delete;
  GdiplusFont& operator=(const GdiplusFont&) = delete;

  GpFont* get() const { return m_font; }

 private:
  GpFontFamily* m_family = nullptr;
  GpFont* m_font = nullptr;
};

class GdiplusStringFormat {
 public:
  explicit GdiplusStringFormat(INT extraFlags) {
    GpStringFormat* generic = nullptr;
    if (GdipStringFormatGetGenericDefault(&generic) != Gdiplus::Ok) return;
    if (GdipCloneStringFormat(generic, &m_format) != Gdiplus::Ok) return;
    INT flags = 0;
    GdipGetStringFormatFlags(m_format, &flags);
    GdipSetStringFormatFlags(m_format, flags | extraFlags);
  }
  ~GdiplusStringFormat() {
    if (m_format != nullptr) GdipDeleteStringFormat(m_format);
  }
  GdiplusStringFormat(const GdiplusStringFormat&) = delete;
  GdiplusStringFormat& operator=(const GdiplusStringFormat&) = delete;

  GpStringFormat* get() const { return m_format; }

 private:
  GpStringFormat* m_format = nullptr;
};
