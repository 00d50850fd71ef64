#pragma once
// UTF-16 text between the COM side (BSTR, char16_t) and Qt (QString): the same code units.

#include <string>

#include <QString>

#include "com/Bstr.h"

namespace webcontrol {

inline QString ToQString(const char16_t* text, int length) {
  return QString::fromUtf16(text, length);
}
inline QString ToQString(BSTR text) { return ToQString(text, static_cast<int>(SysStringLen(text))); }
inline QString ToQString(const std::u16string& text) { return ToQString(text.data(), static_cast<int>(text.size())); }

inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}
inline BSTR ToBstr(const QString& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

}  // namespace webcontrol
