/*
 * Parses layout attribute text into a ViewStyle. ApplyStyleAttribute picks a parser by attribute
 * name and answers Applied, Malformed or Unknown; a field is written only once its whole value has
 * parsed, so a malformed value leaves the style as it was. Values are trimmed of spaces and tabs,
 * and numbers are plain decimals, optionally with a leading minus, checked against an inclusive
 * range.
 */
#include "vpuifrm/ViewStyle.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace vp {
namespace dui {

namespace {

std::u16string Trimmed(const std::u16string& text) {
  // Text made only of spaces and tabs gives an empty string.
  const std::size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  const std::size_t last = text.find_last_not_of(u" \t");
  return text.substr(first, last - first + 1);
}

// Always at least one part: "" gives one empty part and "1,,2" three, the middle one empty, which
// ParseExtent then rejects.
std::vector<std::u16string> Split(const std::u16string& text) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(u',', start);
    parts.push_back(Trimmed(text.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start)));
    if (comma == std::u16string::npos) return parts;
    start = comma + 1;
  }
}

std::optional<Extent> ParseExtent(const std::u16string& text) {
  const std::u16string trimmed = Trimmed(text);
  // A leading minus marks an extent taken from the far edge, not a negative number: "-20" gives
  // fromFar with value 20, while "--5" fails the floor of 0.
  const bool fromFar = !trimmed.empty() && trimmed.front() == u'-';
  const std::optional<long> number = ParseNumberWithin(fromFar ? trimmed.substr(1) : trimmed, 0, kLargestExtent);
  if (!number) return std::nullopt;
  return Extent {true, fromFar, static_cast<int>(*number)};
}

bool ParseExtents(const std::u16string& text, std::size_t count, Extent* out[]) {
  // The count must match exactly, and all parts are parsed before any field is written, so
  // "0,0,10" for fixPos's four fields changes nothing.
  const std::vector<std::u16string> parts = Split(text);
  if (parts.size() != count) return false;
  std::vector<Extent> parsed;
  for (const std::u16string& part : parts) {
    const std::optional<Extent> extent = ParseExtent(part);
    if (!extent) return false;
    parsed.push_back(*extent);
  }
  for (std::size_t i = 0; i < count; ++i) *out[i] = parsed[i];
  return true;
}

std::optional<bool> ParseFlag(const std::u16string& text) {
  const std::u16string trimmed = Trimmed(text);
  // Only these four words, case-sensitive.
  if (trimmed == u"1" || trimmed == u"true") return true;
  if (trimmed == u"0" || trimmed == u"false") return false;
  return std::nullopt;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::optional<Gdiplus::ARGB> ParseColour(const std::u16string& text) {
  const std::u16string trimmed = Trimmed(text);
  // Accepts "#" followed by six or eight hex digits.
  if (trimmed.empty() || trimmed.front() != u'#' || (trimmed.size() != 7 && trimmed.size() != 9)) return std::nullopt;
  Gdiplus::ARGB value = 0;
  for (std::size_t i = 1; i < trimmed.size(); ++i) {
    const int digit = HexDigit(trimmed[i]);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<Gdiplus::ARGB>(digit);
  }
  // Six digits get an opaque alpha: "#102030" becomes 0xFF102030, while "#80102030" keeps alpha
  // 0x80.
  return trimmed.size() == 7 ? (0xFF000000u | value) : value;
}

// The trimmed text must equal one of the words exactly; the first pair that matches gives the
// value.
template <typename Enum>
std::optional<Enum> ParseWord(const std::u16string& text, std::initializer_list<std::pair<const char16_t*, Enum>> words) {
  const std::u16string trimmed = Trimmed(text);
  for (const auto& word : words) {
    if (trimmed == word.first) return word.second;
  }
  return std::nullopt;
}

// The field is left alone when parsing failed.
template <typename T>
AttributeResult Store(const std::optional<T>& parsed, T& field) {
  if (!parsed) return AttributeResult::Malformed;
  field = *parsed;
  return AttributeResult::Applied;
}

}  // namespace

std::optional<long> ParseNumber(const std::u16string& text) {
  const std::u16string trimmed = Trimmed(text);
  std::size_t at = 0;
  const bool negative = !trimmed.empty() && trimmed.front() == u'-';
  if (negative) at = 1;
  // Fails on empty text, a lone minus or more than ten digits; a plus sign or any non-digit inside
  // also fails.
  if (at >= trimmed.size() || trimmed.size() - at > 10) return std::nullopt;
  long value = 0;
  for (; at < trimmed.size(); ++at) {
    if (trimmed[at] < u'0' || trimmed[at] > u'9') return std::nullopt;
    value = value * 10 + (trimmed[at] - u'0');
  }
  return negative ? -value : value;
}

std::optional<unsigned> ParseViewId(const std::u16string& text) {
  const std::optional<long> number =
      ParseNumberWithin(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max());
  if (!number) return std::nullopt;
  return static_cast<unsigned>(*number);
}

std::optional<long> ParseNumberWithin(const std::u16string& text, long lowest, long highest) {
  const std::optional<long> number = ParseNumber(text);
  // Both bounds are inclusive.
  if (!number || *number < lowest || *number > highest) return std::nullopt;
  return number;
}

AttributeResult ApplyStyleAttribute(ViewStyle& style, std::string_view name, const std::u16string& value) {
  if (name == "fixPos") {
    Extent* fields[] = {&style.x, &style.y, &style.width, &style.height};
    if (!ParseExtents(value, 4, fields)) return AttributeResult::Malformed;
    // positioned is set only when all four extents, x, y, width and height in that order, have
    // parsed.
    style.positioned = true;
    return AttributeResult::Applied;
  }
  if (name == "fixSize") {
    // Unlike fixPos this sets the size only and leaves positioned as it was.
    Extent* fields[] = {&style.width, &style.height};
    return ParseExtents(value, 2, fields) ? AttributeResult::Applied : AttributeResult::Malformed;
  }
  if (name == "fixWidth") return Store(ParseExtent(value), style.width);
  if (name == "fixHeight") return Store(ParseExtent(value), style.height);
  if (name == "layout") {
    // An empty value selects Flow::None, so children are placed freely rather than in a row or
    // column.
    return Store(ParseWord<Flow>(value, {{u"row", Flow::Row}, {u"column", Flow::Column}, {u"", Flow::None}}), style.flow);
  }
  if (name == "fill") return Store(ParseFlag(value), style.fill);
  if (name == "caption") return Store(ParseFlag(value), style.caption);
  if (name == "visible") return Store(ParseFlag(value), style.visible);
  if (name == "skin") {
    // Stored trimmed with no lookup here; the painter skips a name the skin manager does not find.
    style.skin = Trimmed(value);
    return AttributeResult::Applied;
  }
  if (name == "bgColor") {
    // A blank value clears the colour, so no background fill is painted.
    if (Trimmed(value).empty()) {
      style.background.reset();
      return AttributeResult::Applied;
    }
    const std::optional<Gdiplus::ARGB> colour = ParseColour(value);
    if (!colour) return AttributeResult::Malformed;
    style.background = *colour;
    return AttributeResult::Applied;
  }
  if (name == "text") {
    // Kept exactly as given, spaces included.
    style.text = value;
    return AttributeResult::Applied;
  }
  if (name == "fontSize") {
    // Font sizes outside 1 to 200 are Malformed.
    const std::optional<long> size = ParseNumberWithin(value, 1, 200);
    if (!size) return AttributeResult::Malformed;
    style.fontSize = static_cast<int>(*size);
    return AttributeResult::Applied;
  }
  if (name == "bold") return Store(ParseFlag(value), style.bold);
  // Unlike bgColor, a blank colour is Malformed.
  if (name == "color") return Store(ParseColour(value), style.color);
  if (name == "align") {
    return Store(ParseWord<TextAlign>(value, {{u"left", TextAlign::Left}, {u"center", TextAlign::Center},
                                              {u"right", TextAlign::Right}}),
                 style.align);
  }
  if (name == "skinSrc") {
    style.source = Trimmed(value);
    return AttributeResult::Applied;
  }
  if (name == "subImageSrc") {
    const std::optional<long> index = ParseNumberWithin(value, 0, kLargestImageSide);
    if (!index) return AttributeResult::Malformed;
    style.subImage = static_cast<int>(*index);
    return AttributeResult::Applied;
  }
  if (name == "scaleType") {
    return Store(ParseWord<ScaleType>(value, {{u"fit", ScaleType::Fit}, {u"center", ScaleType::Center},
                                              {u"topLeft", ScaleType::TopLeft}}),
                 style.scale);
  }
  // An empty value gives SysCommand::None.
  if (name == "sysCommand") {
    return Store(ParseWord<SysCommand>(value, {{u"close", SysCommand::Close}, {u"minimize", SysCommand::Minimize},
                                               {u"maximize", SysCommand::Maximize}, {u"", SysCommand::None}}),
                 style.sysCommand);
  }
  if (name == "childId") {
    const std::optional<long> id = ParseNumberWithin(value, 0, std::numeric_limits<std::uint32_t>::max());
    if (!id) return AttributeResult::Malformed;
    style.childId = static_cast<unsigned>(*id);
    return AttributeResult::Applied;
  }
  if (name == "itemWidth") {
    const std::optional<long> width = ParseNumberWithin(value, 0, kLargestExtent);
    if (!width) return AttributeResult::Malformed;
    style.itemWidth = static_cast<int>(*width);
    return AttributeResult::Applied;
  }
  if (name == "onlyDraw") return Store(ParseFlag(value), style.onlyDraw);
  if (name == "interval") {
    // Intervals below 10 are Malformed.
    const std::optional<long> interval = ParseNumberWithin(value, 10, std::numeric_limits<int>::max());
    if (!interval) return AttributeResult::Malformed;
    style.interval = static_cast<int>(*interval);
    return AttributeResult::Applied;
  }
  // Unrecognised names leave the style untouched.
  return AttributeResult::Unknown;
}

}  // namespace dui
}  // namespace vp
