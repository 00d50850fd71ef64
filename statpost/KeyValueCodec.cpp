/*
 * Split and Join are the general reader and writer; Parse, ParseLoose, Write, ParseSection and
 * WriteSection only fix the separators they use.
 */
#include "KeyValueCodec.h"

namespace vp::tally {

bool KeyValueCodec::Split(std::u16string_view text, std::u16string_view pairSeparator, char16_t keySeparator,
                          KeyValueMap& map) {
  // Empty text gives false even when the map already holds entries.
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(pairSeparator, start);
    // With no separator left, substr with npos takes the rest of the text.
    const std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
    // The key ends at the first key separator, so "a=b=c" gives a with "b=c"; a piece without one,
    // like "b" in "a=1&b&c=3", is skipped.
    const std::size_t mark = piece.find(keySeparator);
    if (mark != std::u16string_view::npos) {
      // emplace leaves an existing key untouched, so a repeated key keeps its first value.
      map.emplace(std::u16string(piece.substr(0, mark)), std::u16string(piece.substr(mark + 1)));
    }
    if (end == std::u16string_view::npos) break;
    // Skips the whole separator, three characters for "---".
    start = end + pairSeparator.size();
  }
  // Entries already in the map before the call also make this true.
  return !map.empty();
}

std::u16string KeyValueCodec::Join(const KeyValueMap& map, std::u16string_view pairSeparator, char16_t keySeparator) {
  std::u16string text;
  for (const auto& [key, value] : map) {
    if (key.empty() || value.empty()) continue;
    if (!text.empty()) text += pairSeparator;
    text += key;
    text += keySeparator;
    text += value;
  }
  return text;
}

bool KeyValueCodec::Parse(std::u16string_view text, KeyValueMap& map) {
  // One "&" or "=" anywhere selects the query form: "a:1,b=2" gives the single key "a:1,b" with
  // value "2".
  if (text.find_first_of(u"&=") != std::u16string_view::npos) return Split(text, u"&", u'=', map);
  return Split(text, u",", u':', map);
}

bool KeyValueCodec::ParseLoose(std::u16string_view text, KeyValueMap& map) {
  std::u16string cleaned;
  cleaned.reserve(text.size());
  for (char16_t c : text) {
    // Dropped inside values too, so "{'a':'x y'}" becomes "a:xy".
    if (c != u' ' && c != u'"' && c != u'\'' && c != u'{' && c != u'}') cleaned += c;
  }
  return Parse(cleaned, map);
}

std::u16string KeyValueCodec::Write(const KeyValueMap& map) { return Join(map, u"&", u'='); }

bool KeyValueCodec::ParseSection(std::u16string_view text, KeyValueMap& map) { return Split(text, u"---", u'=', map); }

std::u16string KeyValueCodec::WriteSection(const KeyValueMap& map) { return Join(map, u"---", u'='); }

}  // namespace vp::tally
