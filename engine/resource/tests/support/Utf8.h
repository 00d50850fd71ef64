#pragma once
// An engine text as UTF-8, for comparisons and messages in tests.

#include <string>
#include <string_view>

#include "core/KsString.h"
#include "kernel/TextConversion.h"

namespace engine_testing {

inline std::string Utf8(const KsString& text) {
  return winport::Utf16ToUtf8(std::u16string_view(text.data(), static_cast<std::size_t>(text.length())));
}

}  // namespace engine_testing
