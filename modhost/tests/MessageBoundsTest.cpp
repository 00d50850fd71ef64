/*
 * Tests TextWithinBounds, which keeps the bytes up to the first NUL or the given size and returns
 * them only if they stay within a byte limit, a bracket depth and an item count. Quoted text, with
 * its backslash escapes, adds neither depth nor items. Where a bound is broken, it returns
 * nothing. A second test uses a guard page to check that reading stops one byte past the byte
 * limit, however large the claimed size.
 */
#include "modhost/MessageBounds.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using modhost::MessageBounds;
using modhost::TextWithinBounds;

namespace {

// As the cases show, these bounds allow 40 bytes, nesting two deep and four items.
constexpr MessageBounds kBounds { 40, 2, 4 };

}  // namespace

TEST(MessageBounds, TakesTheTextUpToTheFirstNulWithinTheBounds) {
  struct Case {
    const char* what;
    std::string bytes;
    bool kept;
    std::string text;
  };
  // The last level counts opening brackets only: "]]]]}}[[" reaches depth 2 and is kept. "[[[" is
  // refused at depth 3 without needing to close. In the escaped-backslash case the string closes
  // after "\\", so "[[1]]" inside the outer array reaches depth 3.
  const std::vector<Case> cases = {
      {"two levels", "{\"a\":[1,2]}", true, "{\"a\":[1,2]}"},
      {"three levels", "{\"a\":[[1]]}", false, ""},
      {"unclosed nesting", std::string(3, '['), false, ""},
      {"closed and opened again", "[[]][[]][[]]", true, "[[]][[]][[]]"},
      {"brackets inside a string", "{\"[[[{{{\":1}", true, "{\"[[[{{{\":1}"},
      {"an escaped quote keeps the string open", "[\"\\\"[[[\"]", true, "[\"\\\"[[[\"]"},
      {"an escaped backslash closes it", "[\"\\\\\",[[1]]]", false, ""},
      {"four items", "[1,2,3,4]", true, "[1,2,3,4]"},
      {"five items", "[1,2,3,4,5]", false, ""},
      {"commas inside a string", "[\",,,,,,\"]", true, "[\",,,,,,\"]"},
      {"forty bytes", std::string(40, ' '), true, std::string(40, ' ')},
      {"forty-one bytes", std::string(41, ' '), false, ""},
      {"a NUL ends the text", "[1]" + std::string(1, '\0') + std::string(100, '['), true, "[1]"},
      {"stray closing brackets", "]]]]}}[[", true, "]]]]}}[["},
      {"empty", "", true, ""},
  };
  for (const Case& c : cases) {
    auto text = TextWithinBounds(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), kBounds);
    EXPECT_EQ(text.has_value(), c.kept) << c.what;
    if (text) {
      EXPECT_EQ(std::string(*text), c.text) << c.what;
    }
  }
}

TEST(MessageBounds, ReadsNothingPastTheSizeOrTheBound) {
  // The size ends the text where no NUL does; the bytes after it are never looked at.
  const char bytes[] = "[1][[[[[[[";
  // A size of 3 ends the text at "[1]", before the deep brackets, and there is no NUL within those
  // bytes.
  auto text = TextWithinBounds(bytes, 3, kBounds);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(*text), "[1]");
  // Null data is refused even with a nonzero size.
  EXPECT_FALSE(TextWithinBounds(nullptr, 10, kBounds));

  // A message that claims far more than the bound is refused after a look at one byte past the
  // bound: the page after that byte cannot be read.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Two pages are mapped and the second is made unreadable, so any read past the first page faults
  // the test.
  void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(memory) + page, page, PROT_NONE), 0);
  std::memset(memory, '[', page);
  // The byte limit is page - 1, so the one extra byte looked at is the last byte of the readable
  // page. The claimed size of 100 pages is never followed.
  EXPECT_FALSE(TextWithinBounds(memory, static_cast<unsigned>(100 * page), MessageBounds { page - 1, 1 << 30, 10 }));
  std::memset(memory, ' ', page);
  // Spaces add no depth or items, so here only the byte limit can refuse the text.
  EXPECT_FALSE(TextWithinBounds(memory, static_cast<unsigned>(100 * page), MessageBounds { page - 1, 1, 10 }));
  munmap(memory, 2 * page);
}
