/*
 * Tests AllowedOrigins::Load on a file written under a temporary home directory. Each parameter
 * line is placed between two plain origin lines. The test checks that the line allows its own
 * origin, that text after a comment mark never becomes an origin, and that the neighbouring lines
 * still count. A second test loads with no file at all.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempHome.h"
#include "testing/TestName.h"
#include "webcontrol/AllowedOrigins.h"

namespace {

using webcontrol::AllowedOrigins;
using webcontrol::Origin;

struct Line {
  const char* text;
  const char* origin;  // what the line allows, null for nothing
};

class AllowedOriginsTest : public testing::TestWithParam<Line> {
 protected:
  // The stream is a temporary, so it is closed and flushed before Load reads the file. Binary mode
  // writes the newlines exactly as given.
  AllowedOrigins load(const std::string& content) {
    const std::filesystem::path file = m_home.path() / ".config/webpane/allowed-origins";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return AllowedOrigins::Load();
  }

  ks_testing::TempHome m_home;
};

TEST_P(AllowedOriginsTest, ALineAllowsItsOriginUpToItsComment) {
  const Line line = GetParam();
  // The line under test is never first or last, so a stray effect on the lines around it shows up
  // in the two checks below.
  const AllowedOrigins allowed = load(std::string("http://before.test\n") + line.text + "\nhttp://after.test\n");
  if (line.origin != nullptr) {
    EXPECT_TRUE(allowed.contains(Origin::Of(QUrl(QString::fromUtf8(line.origin))))) << line.text;
  }
  // What the comment says is never an origin, and the lines around it still count.
  EXPECT_FALSE(allowed.contains(Origin::Of(QUrl(QStringLiteral("http://comment.test"))))) << line.text;
  EXPECT_TRUE(allowed.contains(Origin::Of(QUrl(QStringLiteral("http://before.test")))));
  EXPECT_TRUE(allowed.contains(Origin::Of(QUrl(QStringLiteral("http://after.test")))));
}

// A line's name: Indented when it starts with a blank, then what stands before its comment mark,
// then its comment: SpacedComment when a blank follows the mark, EmptyComment when nothing does.
std::string LineName(const testing::TestParamInfo<Line>& info) {
  const std::string text = info.param.text;
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const size_t mark = text.find('#');
  std::string words = text.substr(0, mark);
  if (!text.empty() && blank(text[0])) words = "Indented " + words;
  if (mark != std::string::npos) {
    const std::string comment = text.substr(mark + 1);
    words += comment.empty() ? " EmptyComment" : blank(comment[0]) ? " SpacedComment" : " Comment";
  }
  return ks_testing::TestName(words);
}

INSTANTIATE_TEST_SUITE_P(
  Lines, AllowedOriginsTest,
  testing::Values(Line {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                  Line {"http://127.0.0.1:8080  # test server http://comment.test", "http://127.0.0.1:8080"},
                  Line {"\thttps://example.test\t#http://comment.test", "https://example.test"},
                  Line {"http://127.0.0.1:9090 #", "http://127.0.0.1:9090"},
                  Line {"# http://comment.test", nullptr},
                  Line {"   # http://comment.test", nullptr},
                  Line {"#http://comment.test", nullptr},
                  Line {"http://fragment.test/#http://comment.test", "http://fragment.test"},
                  Line {"", nullptr}),
  LineName);

TEST(AllowedOriginsFileTest, WithoutTheFileNothingMoreIsAllowed) {
  ks_testing::TempHome home;
  // With no file, not even a loopback origin is allowed.
  EXPECT_FALSE(AllowedOrigins::Load().contains(Origin::Of(QUrl(QStringLiteral("http://127.0.0.1:8080")))));
}

}  // namespace
