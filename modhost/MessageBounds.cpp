#include "modhost/MessageBounds.h"

#include <algorithm>
#include <cstring>

namespace modhost {

std::optional<std::string_view> TextWithinBounds(const void* data, unsigned size, const MessageBounds& bounds) {
  if (data == nullptr) return std::nullopt;
  const char* bytes = static_cast<const char*>(data);
  // Looking one byte past the bound tells a text that ends there from a longer one.
  const std::size_t length = strnlen(bytes, std::min<std::size_t>(size, bounds.maxBytes + 1));
  if (length > bounds.maxBytes) return std::nullopt;

  // Brackets and commas count only outside strings, as a JSON reader sees them.
  int depth = 0;
  std::size_t items = 1;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > bounds.maxDepth) return std::nullopt;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case ',':
        if (++items > bounds.maxItems) return std::nullopt;
        break;
      default:
        break;
    }
  }
  return std::string_view(bytes, length);
}

}  // namespace modhost
