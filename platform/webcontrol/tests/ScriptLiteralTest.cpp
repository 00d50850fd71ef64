/*
 * Checks two helpers against tables of cases. ScriptStringLiteral turns text into a quoted script
 * string, and equality of Origin::Of values compares scheme, host and port.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "webcontrol/Origin.h"
#include "webcontrol/ScriptLiteral.h"

namespace {

using webcontrol::Origin;

// Quotes, backslashes, CR, LF, tab and the two Unicode line separators are escaped. Other
// characters pass through as written, including CJK text and "</script>".
TEST(ScriptLiteral, EscapesWhatWouldEndOrBreakAStringLiteral) {
  struct Case {
    QString text;
    QString literal;
  };
  const Case cases[] = {
    {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
    {QStringLiteral("say \"hi\" \\o/"), QStringLiteral("\"say \\\"hi\\\" \\\\o/\"")},
    {QStringLiteral("line\nbreak\r\t"), QStringLiteral("\"line\\u000abreak\\u000d\\u0009\"")},
    {QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\"\\u2028\\u2029\"")},
    {QStringLiteral("中文 </script>"), QStringLiteral("\"中文 </script>\"")},
  };
  for (const Case& c : cases) EXPECT_EQ(webcontrol::ScriptStringLiteral(c.text), c.literal) << c.text.toStdString();
}

TEST(Origin, ComparesSchemeHostAndPortWithDefaults) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Host case and an omitted default port make no difference. File URLs share one origin, while
  // about: and data: origins never equal each other, even for the same URL.
  const Case cases[] = {
    {"http://127.0.0.1/a.html", "http://127.0.0.1:80/b.html", true},
    {"http://Example.COM/", "http://example.com/x", true},
    {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
    {"http://127.0.0.1/", "https://127.0.0.1/", false},
    {"file:///tmp/a.html", "file:///home/b.html", true},
    {"about:blank", "about:blank", false},
    {"data:text/html,x", "data:text/html,x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Origin::Of(QUrl(QString::fromUtf8(c.a))) == Origin::Of(QUrl(QString::fromUtf8(c.b))), c.same)
      << c.a << " " << c.b;
  }
  // toString writes the default port out, so http with no port gives ":80".
  EXPECT_EQ(Origin::Of(QUrl(QStringLiteral("http://127.0.0.1/x"))).toString(), QStringLiteral("http://127.0.0.1:80"));
}

}  // namespace
