#include <gtest/gtest.h>

#include "stringarg/VPStringArgW.h"

#include <algorithm>
#include <memory>

using vp::IVPStringArgW;
using vp::VPStringArgW;

namespace {

// Fills the sink the way a callee in another library does: through the interface alone.
IVPStringArgW& Sink(VPStringArgW& wrapper) { return wrapper; }

}  // namespace

TEST(VPStringArgW, AssignClearsForNullOrEmptyTextWhateverTheLength) {
  for (int length : {-1, 0, 3}) {
    std::u16string target = u"old";
    VPStringArgW wrapper(target);
    EXPECT_EQ(Sink(wrapper).assign(nullptr, length), 1);
    EXPECT_EQ(target, u"");
    target = u"old";
    EXPECT_EQ(Sink(wrapper).assign(u"", length), 1);
    EXPECT_EQ(target, u"");
  }
}

TEST(VPStringArgW, AssignTakesTheGivenLengthOrTheWholeText) {
  std::u16string target = u"previous";
  VPStringArgW wrapper(target);
  EXPECT_EQ(Sink(wrapper).assign(u"abcdef", 3), 1);
  EXPECT_EQ(target, u"abc");
  EXPECT_EQ(Sink(wrapper).assign(u"abcdef", -1), 1);
  EXPECT_EQ(target, u"abcdef");
  EXPECT_EQ(Sink(wrapper).assign(u"卸载程序", -7), 1);  // a stray negative length never overruns
  EXPECT_EQ(target, u"卸载程序");
}

// The texts are heap copies of exactly their size, so that a read past the terminator reads what
// is not there (and the sanitizer build says so).
TEST(VPStringArgW, ALengthPastTheTerminatorStopsAtIt) {
  const std::u16string abc = u"abc";
  const auto text = std::make_unique<char16_t[]>(abc.size() + 1);
  std::copy(abc.c_str(), abc.c_str() + abc.size() + 1, text.get());
  std::u16string target = u"previous";
  VPStringArgW wrapper(target);
  EXPECT_EQ(Sink(wrapper).assign(text.get(), 10), 1);
  EXPECT_EQ(target, u"abc");
  EXPECT_EQ(Sink(wrapper).append(text.get(), 4), 1);
  EXPECT_EQ(target, u"abcabc");
}

TEST(VPStringArgW, AppendRefusesNullOrEmptyAndAcceptsZeroLength) {
  std::u16string target = u"ab";
  VPStringArgW wrapper(target);
  for (int length : {-1, 0, 5}) {
    EXPECT_EQ(Sink(wrapper).append(nullptr, length), 0);
    EXPECT_EQ(Sink(wrapper).append(u"", length), 0);
  }
  EXPECT_EQ(target, u"ab");
  EXPECT_EQ(Sink(wrapper).append(u"xyz", 0), 1);
  EXPECT_EQ(target, u"ab");
  EXPECT_EQ(Sink(wrapper).append(u"xyz", 2), 1);
  EXPECT_EQ(Sink(wrapper).append(u"!", -1), 1);
  EXPECT_EQ(target, u"abxy!");
}

TEST(VPStringArgW, LengthAndBufferOfAClearedTarget) {
  std::u16string target = u"text";
  VPStringArgW wrapper(target);
  Sink(wrapper).assign(nullptr, -1);
  EXPECT_EQ(Sink(wrapper).length(), 0u);
  ASSERT_NE(Sink(wrapper).c_str(), nullptr);
  EXPECT_EQ(Sink(wrapper).c_str()[0], u'\0');
  Sink(wrapper).assign(u"语音", -1);
  EXPECT_EQ(Sink(wrapper).length(), 2u);
  EXPECT_EQ(std::u16string(Sink(wrapper).c_str()), u"语音");
}
