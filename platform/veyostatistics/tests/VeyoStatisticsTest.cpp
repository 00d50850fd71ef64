/*
 * Captures log records through a sink and checks that each accepted report writes exactly one line
 * and each rejected one writes none.
 */
#include "veyostatistics/VeyoStatistics.h"

#include "ksbase/KsLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VeyoStatisticsTest, EachReportIsOneLogLineWithItsBytesInHex) {
  std::vector<ksbase::KsLogRecord> records;
  ksbase::setLogSink([&records](const ksbase::KsLogRecord& r) { records.push_back(r); });
  const unsigned char report[] = {0x31, 0x75, 0x00, 0x00, 0xff};
  EXPECT_EQ(HttpRealTimeReport(1, report, 5, "DRS", 16), 0);
  // Rejected calls, null data with a length and a negative length, log nothing, so only two
  // records are expected.
  EXPECT_EQ(HttpRealTimeReport(1, nullptr, 3, "DRS", 16), -1);
  EXPECT_EQ(HttpRealTimeReport(1, report, -1, "DRS", 16), -1);
  EXPECT_EQ(HttpRealTimeReport(2, nullptr, 0, nullptr, 0), 0);
  // The sink is cleared before the vector leaves scope, so later log calls cannot write into it.
  ksbase::setLogSink(nullptr);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].module, QStringLiteral("Statistics"));
  EXPECT_EQ(records[0].text, QStringLiteral("HttpRealTimeReport type:1 tag:DRS flags:16 length:5 bytes:31750000ff"));
  // A null tag is logged as empty text.
  EXPECT_EQ(records[1].text, QStringLiteral("HttpRealTimeReport type:2 tag: flags:0 length:0 bytes:"));
}

}  // namespace
