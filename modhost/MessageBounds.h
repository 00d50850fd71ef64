#pragma once
// What a role reads from its peer is checked on the received bytes before it is built into a JSON
// tree: a text past its bounds is refused at the first byte past them, so that no message costs the
// receiver more than a few times the largest message it can legally be sent.

#include <cstddef>
#include <optional>
#include <string_view>

namespace modhost {

struct MessageBounds {
  std::size_t maxBytes;  // of the text, without its terminating NUL
  int maxDepth;          // arrays and objects inside one another
  std::size_t maxItems;  // values and members over all arrays and objects, as commas separate them
};

// The text that the bytes carry (up to the size or the first NUL, whichever comes first) when it
// keeps within the bounds; nullopt otherwise. The text is not checked for being JSON.
std::optional<std::string_view> TextWithinBounds(const void* data, unsigned size, const MessageBounds& bounds);

}  // namespace modhost
