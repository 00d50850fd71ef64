#pragma once
// Reads and writes the key/value texts of the reports and of the shared parameter block. Keys are
// ordered by UTF-16 code units; a key that is already present keeps its first value.

#include <map>
#include <string>
#include <string_view>

namespace vp::tally {

using KeyValueMap = std::map<std::u16string, std::u16string>;

class KeyValueCodec {
 public:
  // "k=v&k2=v2" when the text holds "&" or "=", else "k:v,k2:v2". True when the map is not empty.
  static bool Parse(std::u16string_view text, KeyValueMap& map);
  // An object text: spaces, quotes and braces are dropped first, then the text is read as above.
  static bool ParseLoose(std::u16string_view text, KeyValueMap& map);
  // "k=v&..." in key order, leaving out entries with an empty key or value.
  static std::u16string Write(const KeyValueMap& map);

  // The shared block's form: "product=params---product2=params2".
  static bool ParseSection(std::u16string_view text, KeyValueMap& map);
  static std::u16string WriteSection(const KeyValueMap& map);

  // The general form: split at every pair separator, the key ends at the first key separator.
  static bool Split(std::u16string_view text, std::u16string_view pairSeparator, char16_t keySeparator,
                    KeyValueMap& map);
  static std::u16string Join(const KeyValueMap& map, std::u16string_view pairSeparator, char16_t keySeparator);
};

}  // namespace vp::tally
