#include <gtest/gtest.h>

#include "stringarg/VPStringArgA.h"

#include <algorithm>
#include <memory>

using vp::IVPStringArgA;
using vp::VPStringArgA;

namespace {

// Fills the sink the way a callee in another library does: through the interface alone.
IVPStringArgA& Sink(VPStringArgA& wrapper) { return wrapper; }

}  // namespace

TEST(VPStringArgA, AssignTakesTheGivenLengthTheWholeTextOrClears) {
  struct Case {
    const char* text;
    int length;
    const char* expected;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc"}, {"abcdef", -1, "abcdef"}, {"", -1, ""},
      {"", 4, ""},          {nullptr, 2, ""},         {"abcdef", -9, "abcdef"},
  };
  for (const Case& c : cases) {
    std::string target = "previous";
    VPStringArgA wrapper(target);
    EXPECT_EQ(Sink(wrapper).assign(c.text, c.length), 1);
    EXPECT_EQ(target, c.expected) << (c.text ? c.text : "(null)") << " " << c.length;
  }
}

// A heap copy of exactly its size: a read past the terminator reads what is not there.
TEST(VPStringArgA, ALengthPastTheTerminatorStopsAtIt) {
  const auto text = std::make_unique<char[]>(4);
  std::copy_n("abc", 4, text.get());
  std::string target = "previous";
  VPStringArgA wrapper(target);
  EXPECT_EQ(Sink(wrapper).assign(text.get(), 10), 1);
  EXPECT_EQ(target, "abc");
  EXPECT_EQ(Sink(wrapper).append(text.get(), 100), 1);
  EXPECT_EQ(target, "abcabc");
}

TEST(VPStringArgA, AppendRefusesNullOrEmptyAndAppendsOtherwise) {
  std::string target = "ab";
  VPStringArgA wrapper(target);
  EXPECT_EQ(Sink(wrapper).append("", -1), 0);
  EXPECT_EQ(Sink(wrapper).append(nullptr, 3), 0);
  EXPECT_EQ(target, "ab");
  EXPECT_EQ(Sink(wrapper).append("xyz", 2), 1);
  EXPECT_EQ(Sink(wrapper).append("{\"k\":1}", -1), 1);
  EXPECT_EQ(target, "abxy{\"k\":1}");
  EXPECT_EQ(Sink(wrapper).length(), 11u);
  EXPECT_STREQ(Sink(wrapper).c_str(), "abxy{\"k\":1}");
}
