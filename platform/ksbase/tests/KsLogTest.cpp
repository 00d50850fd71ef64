/*
 * Tests that a log sink receives each field as given, and that an assertion report arrives as one
 * record tagged "Assert". It also tests that the language settings keep their default until the
 * host sets them.
 */
#include "ksbase/KsAssert.h"
#include "ksbase/KsLog.h"
#include "ksbase/KsI18n.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KsLogTest, SinkReceivesLevelModuleFileAndText) {
  std::vector<ksbase::KsLogRecord> records;
  ksbase::setLogSink([&records](const ksbase::KsLogRecord& r) { records.push_back(r); });
  ksbase::log(2, "Addon", "some/File.cpp", 42, QStringLiteral("hello"));
  // Resetting the sink to null sends the next line to standard error, so records keeps only the
  // first line.
  ksbase::setLogSink(nullptr);
  ksbase::log(1, "Addon", "x.cpp", 1, QStringLiteral("to stderr"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 2);
  EXPECT_EQ(records[0].module, QStringLiteral("Addon"));
  EXPECT_EQ(records[0].file, QStringLiteral("some/File.cpp"));
  EXPECT_EQ(records[0].line, 42);
  EXPECT_EQ(records[0].text, QStringLiteral("hello"));
}

TEST(KsLogTest, AssertionReportIsOneLineTaggedAssertWithItsCondition) {
  std::vector<ksbase::KsLogRecord> records;
  ksbase::setLogSink([&records](const ksbase::KsLogRecord& r) { records.push_back(r); });
  // The text becomes the condition in brackets followed by the message.
  ksAssertReport("false", QStringLiteral("Addon Crash! Id: 1"), "a/B.cpp", 7);
  ksbase::setLogSink(nullptr);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].module, QStringLiteral("Assert"));
  EXPECT_EQ(records[0].file, QStringLiteral("a/B.cpp"));
  EXPECT_EQ(records[0].line, 7);
  EXPECT_EQ(records[0].text, QStringLiteral("(false) Addon Crash! Id: 1"));
}

TEST(KsI18nTest, LanguageDefaultsToChineseAndFollowsTheHost) {
  EXPECT_EQ(KsI18n::veyoLangName(), QStringLiteral("zh-CN"));
  KsI18n::setVeyoLangName(QStringLiteral("en-US"));
  KsI18n::setChannelAddonBlackList(QStringLiteral("1,2"));
  EXPECT_EQ(KsI18n::veyoLangName(), QStringLiteral("en-US"));
  EXPECT_EQ(KsI18n::channelAddonBlackList(), QStringLiteral("1,2"));
  // The values are put back because KsI18n state is shared by every test in the process.
  KsI18n::setVeyoLangName(QStringLiteral("zh-CN"));
  KsI18n::setChannelAddonBlackList(QString());
}

}  // namespace
