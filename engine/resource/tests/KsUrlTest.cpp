/*
 * Tests how KsUrl splits text into scheme, user, host, port, path, fragment and query, and how it
 * builds the text back. Bare paths become file URLs and alias prefixes expand. Aliases live in the
 * KsAssignLib singleton shared with other tests, so the fixture resets them to the defaults before
 * each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "resource/KsAssignLib.h"
#include "resource/KsUrl.h"
#include "support/Utf8.h"
#include "testing/TestName.h"

namespace {

using engine_testing::Utf8;

class KsUrlTest : public ::testing::Test {
 protected:
  // Only the default aliases, whatever other tests added.
  void SetUp() override {
    // Clearing first and then restoring the defaults leaves exactly the default aliases, such as
    // the one behind ksgui:.
    KsAssignLib::instance()->clear();
    KsAssignLib::instance()->setDefaults();
  }
  void TearDown() override { KsAssignLib::instance()->clear(); }
};

// The expected result of parsing one text: whether it parses, then each part, with an empty string
// where a part is absent.
struct ParseCase {
  const char* text;
  bool parses;
  const char* scheme;
  const char* user;
  const char* host;
  const char* port;
  const char* path;
  const char* fragment;
  const char* query;
};

class KsUrlParseTest : public KsUrlTest, public ::testing::WithParamInterface<ParseCase> {};

// Every part is checked even when parsing fails; the failing cases still expect the scheme to be
// kept.
TEST_P(KsUrlParseTest, SplitsIntoParts) {
  const ParseCase& c = GetParam();
  const KsUrl url(c.text);
  EXPECT_EQ(!url.isNull(), c.parses);
  EXPECT_EQ(Utf8(url.scheme()), c.scheme);
  EXPECT_EQ(Utf8(url.user()), c.user);
  EXPECT_EQ(Utf8(url.host()), c.host);
  EXPECT_EQ(Utf8(url.port()), c.port);
  EXPECT_EQ(Utf8(url.path()), c.path);
  EXPECT_EQ(Utf8(url.fragment()), c.fragment);
  EXPECT_EQ(Utf8(url.query()), c.query);
}

// ksgui: expands to a dll URL under theme/gui, and backslash or relative paths become file paths
// with forward slashes. A port is split out only in the case with a user part; without one,
// "example.org:8080" stays in the host. A fragment is read only before a '?', and everything after
// the '?' is the query, so "p?a#b" has the query "a#b".
INSTANTIATE_TEST_SUITE_P(
    Texts, KsUrlParseTest,
    ::testing::Values(
        ParseCase {"ksgui:edit_normal.png", true, "dll", "", "", "", "theme/gui/edit_normal.png", "", ""},
        ParseCase {"C:\\dir\\sub\\file.png", true, "file", "", "", "", "C:/dir/sub/file.png", "", ""},
        ParseCase {"images/arrow.png", true, "file", "", "", "", "images/arrow.png", "", ""},
        ParseCase {"file:////opt/veyo/arrow.png", true, "file", "", "", "", "/opt/veyo/arrow.png", "", ""},
        ParseCase {"http:nothing", false, "http", "", "", "", "", "", ""},
        ParseCase {"http:", false, "http", "", "", "", "", "", ""},
        ParseCase {"http://me@example.org:8080/a/b#top?x=1", true, "http", "me", "example.org", "8080", "a/b", "top",
                   "x=1"},
        ParseCase {"http://example.org:8080/a", true, "http", "", "example.org:8080", "", "a", "", ""},
        ParseCase {"http://example.org", true, "http", "", "example.org", "", "", "", ""},
        ParseCase {"http://host/p?q", true, "http", "", "host", "", "p", "", "q"},
        ParseCase {"http://host/p#f", true, "http", "", "host", "", "p", "f", ""},
        ParseCase {"http://host/p#", true, "http", "", "host", "", "p", "", ""},
        ParseCase {"http://host/p?a#b", true, "http", "", "host", "", "p", "", "a#b"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return ks_testing::TestName(info.param.text); });

// A default-constructed URL is null and composes to empty text.
TEST_F(KsUrlTest, UnparsedUrlIsNull) {
  EXPECT_TRUE(KsUrl().isNull());
  EXPECT_EQ(Utf8(KsUrl().toString()), "");
}

class KsUrlRoundTripTest : public KsUrlTest, public ::testing::WithParamInterface<const char*> {};

// Composing writes the fragment before the query, matching how such texts parse.
TEST_P(KsUrlRoundTripTest, ComposesBackToTheSameText) {
  EXPECT_EQ(Utf8(KsUrl(GetParam()).toString()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, KsUrlRoundTripTest,
                         ::testing::Values("dll:///theme/gui/icon.png", "file:////opt/veyo/arrow.png",
                                           "http://me@example.org:8080/a/b#top?x=1", "http://host/path#frag?query"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return ks_testing::TestName(info.param);
                         });

TEST_F(KsUrlTest, PlainPathComposesAsFileUrl) {
  EXPECT_EQ(Utf8(KsUrl("C:\\dir\\file.png").toString()), "file:///C:/dir/file.png");
}

}  // namespace
