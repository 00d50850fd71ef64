/*
 * Checks how a channel id maps to a pipe name and a secret, and that generated ids keep that
 * mapping. PipeNameFor splits an id at its one backslash into the name part and a secret, and the
 * cases pin down the edge rules: where the backslash may sit, the secret's range and digits,
 * embedded nulls, and the 256-unit path limit. The other tests check that NewChannelId gives
 * distinct "<pid>.<n>.<n>" ids. They also check that NewSecretChannelId, with or without a prefix,
 * gives an id whose positive secret comes back from PipeNameFor and is left out of the pipe name.
 */
#include <gtest/gtest.h>

#include <string>

#include "ipc/ChannelImpl.h"
#include "kernel/TextConversion.h"

namespace {

using IPC::Channel;

struct NameCase {
  std::string channel_id;
  bool valid;
  std::string pipe_path;
  std::int32_t secret;
};

// The pipe path prefix is 15 characters, so 241 name characters make exactly 256 and pass, while
// 242 make 257 and fail. The two Chinese characters are one UTF-16 unit each.
TEST(ChannelIdTest, PipeNameAndSecretFollowFromTheId) {
  const NameCase cases[] = {
    { "abc", true, "\\\\.\\pipe\\vpipc.abc", 0 },
    // The backslash and the one character before it are left out.
    { "1200.7.4242\\99", true, "\\\\.\\pipe\\vpipc.1200.7.424", 99 },
    { "x\\1", true, "\\\\.\\pipe\\vpipc.", 1 },
    { "ab\\2147483647", true, "\\\\.\\pipe\\vpipc.a", 2147483647 },
    { "插件.host", true, "\\\\.\\pipe\\vpipc.插件.host", 0 },
    { "\\5", false, "", 0 },                 // backslash at index 0
    { "ab\\0", false, "", 0 },               // a secret is never 0
    { "ab\\2147483648", false, "", 0 },      // out of range
    { "ab\\-5", false, "", 0 },
    { "ab\\12x", false, "", 0 },
    { "ab\\", false, "", 0 },
    { "ab\\1\\2", false, "", 0 },
    { std::string("a\0b", 3), false, "", 0 },
    { std::string(241, 'n'), true, "\\\\.\\pipe\\vpipc." + std::string(241, 'n'), 0 },
    { std::string(242, 'n'), false, "", 0 },  // the whole path exceeds the 256 units of a pipe path
  };
  for (const NameCase& c : cases) {
    std::u16string pipe_name;
    // Starts at -7 so a success that leaves the secret unwritten shows as a mismatch.
    std::int32_t secret = -7;
    bool valid = Channel::ChannelImpl::PipeNameFor(c.channel_id, &pipe_name, &secret);
    EXPECT_EQ(valid, c.valid) << c.channel_id;
    // Name and secret are compared only when both sides agree the id is valid.
    if (!valid || !c.valid) continue;
    EXPECT_EQ(winport::Utf16ToUtf8(pipe_name), c.pipe_path) << c.channel_id;
    EXPECT_EQ(secret, c.secret) << c.channel_id;
  }
}

// "<digits>.<digits>.<digits>" after the given start.
bool IsThreeNumbers(const std::string& text) {
  // Accepts only digits and exactly two dots, with a digit before each dot and at the end:
  // "12.3.45" passes, while "1..2", "1.2." and an empty string fail.
  int dots = 0;
  bool digit_before = false;
  for (char c : text) {
    if (c == '.') {
      if (!digit_before) return false;
      ++dots;
      digit_before = false;
    } else if (c >= '0' && c <= '9') {
      digit_before = true;
    } else {
      return false;
    }
  }
  return dots == 2 && digit_before;
}

TEST(ChannelIdTest, NewChannelIdsAreUniqueAndWellFormed) {
  std::string first = Channel::NewChannelId();
  std::string second = Channel::NewChannelId();
  EXPECT_NE(first, second);
  EXPECT_TRUE(IsThreeNumbers(first)) << first;
  // The id must start with this process's id followed by a dot.
  EXPECT_EQ(first.compare(0, std::to_string(getpid()).size() + 1, std::to_string(getpid()) + "."), 0) << first;
}

TEST(ChannelIdTest, SecretIdsCarryANonZeroSecretThatTheNameLeavesOut) {
  for (const std::string& prefix : { std::string(), std::string("pre") }) {
    std::string id = Channel::NewSecretChannelId(prefix);
    // A prefix is joined to the rest with a dot; an empty prefix adds nothing.
    std::string start = prefix.empty() ? "" : prefix + ".";
    ASSERT_EQ(id.compare(0, start.size(), start), 0) << id;
    std::size_t slash = id.find('\\');
    ASSERT_NE(slash, std::string::npos) << id;
    EXPECT_TRUE(IsThreeNumbers(id.substr(start.size(), slash - start.size()))) << id;
    std::u16string pipe_name;
    std::int32_t secret = 0;
    ASSERT_TRUE(Channel::ChannelImpl::PipeNameFor(id, &pipe_name, &secret)) << id;
    EXPECT_GT(secret, 0);
    std::size_t backslash = id.find('\\');
    // As in the table above, the name leaves out the backslash, the secret after it, and the one
    // character before it.
    EXPECT_EQ(winport::Utf16ToUtf8(pipe_name), "\\\\.\\pipe\\vpipc." + id.substr(0, backslash - 1));
    EXPECT_EQ(std::to_string(secret), id.substr(backslash + 1));
  }
}

}  // namespace
