#pragma once
// The GDI+ objects a text needs, made from a text style and freed at the end of the scope: the
// font (null, like its family, when the family is not installed) and a clone of the generic
// default string format with extra flags. Shared by the painter and text measuring.

#include "gdiplus/GdiPlus.h"
#include "paint/KsTextStyle.h"

class KsGdiplusFont {
 public:
  explicit KsGdiplusFont(const KsTextStyle& style) {
    if (GdipCreateFontFamilyFromName(style.family().data(), nullptr, &m_family) != Gdiplus::Ok) return;
    GdipCreateFont(m_family, static_cast<Gdiplus::REAL>(style.pixelSize()), style.style(), Gdiplus::UnitPixel, &m_font);
  }
  ~KsGdiplusFont() {
    if (m_font != nullptr) GdipDeleteFont(m_font);
    if (m_family != nullptr) GdipDeleteFontFamily(m_family);
  }
  KsGdiplusFont(const KsGdiplusFont&) = delete;
  KsGdiplusFont& operator=(const KsGdiplusFont&) = delete;

  GpFont* get() const { return m_font; }

 private:
  GpFontFamily* m_family = nullptr;
  GpFont* m_font = nullptr;
};

class KsGdiplusStringFormat {
 public:
  explicit KsGdiplusStringFormat(INT extraFlags) {
    GpStringFormat* generic = nullptr;
    if (GdipStringFormatGetGenericDefault(&generic) != Gdiplus::Ok) return;
    if (GdipCloneStringFormat(generic, &m_format) != Gdiplus::Ok) return;
    INT flags = 0;
    GdipGetStringFormatFlags(m_format, &flags);
    GdipSetStringFormatFlags(m_format, flags | extraFlags);
  }
  ~KsGdiplusStringFormat() {
    if (m_format != nullptr) GdipDeleteStringFormat(m_format);
  }
  KsGdiplusStringFormat(const KsGdiplusStringFormat&) = delete;
  KsGdiplusStringFormat& operator=(const KsGdiplusStringFormat&) = delete;

  GpStringFormat* get() const { return m_format; }

 private:
  GpStringFormat* m_format = nullptr;
};
