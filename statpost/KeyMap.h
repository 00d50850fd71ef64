#pragma once
// The long report keys callers may use and the short keys the statistics server reads. A constant
// table: no report can change it.

#include <string>
#include <string_view>

namespace vp::tally {

// The short key for a long key; any other key comes back unchanged.
std::u16string TranslateKey(std::u16string_view key);

}  // namespace vp::tally
