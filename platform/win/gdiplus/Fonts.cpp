// Font families by name, fonts, and string formats.

#include <cmath>
#include <map>
#include <mutex>

#include <QFontInfo>

#include "gdiplus/GdiplusObjects.h"
#include "gdiplus/Units.h"

using namespace Gdiplus;
using winport::gdiplus::IsStarted;

namespace {

// Windows' Chinese families, which the system's texts ask for, are drawn with the CJK font that
// is installed with it.
const char16_t* const kChineseFamilies[] = {u"SimSun", u"宋体", u"NSimSun", u"新宋体", u"Microsoft YaHei", u"微软雅黑"};
const char kChineseFont[] = "WenQuanYi Micro Hei";

QString ServingFamily(const QString& name) {
  for (const char16_t* family : kChineseFamilies) {
    if (name.compare(QString::fromUtf16(family), Qt::CaseInsensitive) == 0) return QString::fromLatin1(kChineseFont);
  }
  return name;
}

// Qt quietly substitutes a family it does not have; GDI+ refuses it. The answer is kept per name:
// asking the font database is slow and fonts are not installed while the program runs.
bool IsInstalled(const QString& family) {
  static std::mutex lock;
  static std::map<QString, bool>* known = new std::map<QString, bool>();
  const QString key = family.toCaseFolded();
  std::lock_guard<std::mutex> guard(lock);
  const auto found = known->find(key);
  if (found != known->end()) return found->second;
  const bool installed = QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) == 0;
  known->emplace(key, installed);
  return installed;
}

GpStringFormat* GenericDefault() {
  static GpStringFormat* format = [] {
    auto* shared = new GpStringFormat();
    shared->shared = true;
    return shared;
  }();
  return format;
}

}  // namespace

GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (family == nullptr) return InvalidParameter;
  *family = nullptr;
  if (name == nullptr) return InvalidParameter;
  if (collection != nullptr) return NotImplemented;  // private font collections are not kept
  const QString serving = ServingFamily(QString::fromUtf16(name));
  if (serving.isEmpty() || !IsInstalled(serving)) return FontFamilyNotFound;
  *family = new GpFontFamily {serving};
  return Ok;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
  if (family == nullptr) return InvalidParameter;
  delete family;
  return Ok;
}

GpStatus GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, INT unit, GpFont** font) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (font == nullptr) return InvalidParameter;
  *font = nullptr;
  double pixelsPerUnit = 0;
  if (family == nullptr) return InvalidParameter;
  if (!std::isfinite(emSize) || emSize <= 0 || !winport::gdiplus::PixelsPerUnit(unit, &pixelsPerUnit)) {
    return InvalidParameter;
  }
  const double pixels = emSize * pixelsPerUnit;
  // Qt sizes fonts in whole pixels; a font smaller than one pixel still draws.
  constexpr double kLargestPixels = 1 << 16;
  if (pixels > kLargestPixels) return InvalidParameter;
  auto* made = new GpFont();
  made->font = QFont(family->name);
  made->font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  made->font.setBold((style & FontStyleBold) != 0);
  made->font.setItalic((style & FontStyleItalic) != 0);
  made->font.setUnderline((style & FontStyleUnderline) != 0);
  made->font.setStrikeOut((style & FontStyleStrikeout) != 0);
  made->pixelSize = static_cast<float>(pixels);
  *font = made;
  return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
  if (font == nullptr) return InvalidParameter;
  delete font;
  return Ok;
}

GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (format == nullptr) return InvalidParameter;
  *format = GenericDefault();
  return Ok;
}

GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (format == nullptr || clone == nullptr) return InvalidParameter;
  auto* made = new GpStringFormat(*format);
  made->shared = false;
  *clone = made;
  return Ok;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (format == nullptr || flags == nullptr) return InvalidParameter;
  *flags = format->flags;
  return Ok;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (format == nullptr) return InvalidParameter;
  // The shared generic default stays as it is; callers change clones.
  if (format->shared) return InvalidParameter;
  format->flags = flags;
  return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
  if (format == nullptr) return InvalidParameter;
  if (!format->shared) delete format;
  return Ok;
}
