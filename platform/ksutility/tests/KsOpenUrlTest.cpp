// The opener is a stand-in xdg-open first on PATH, run as a real process, that writes down its
// arguments.

#include "ksutility/KsOpenUrl.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class KsOpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = QString::fromStdString(home.path().string());
    QFile opener(folder + QStringLiteral("/bin/xdg-open"));
    QDir().mkpath(folder + QStringLiteral("/bin"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$HOME/opened.tmp\"\n"
                 "mv \"$HOME/opened.tmp\" \"$HOME/opened\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    home.setEnv("PATH", (folder + QStringLiteral("/bin:")).toStdString() + qgetenv("PATH").toStdString());
  }

  // What the opener was given; empty when it did not run within the deadline.
  QByteArray opened() {
    QFile file(folder + QStringLiteral("/opened"));
    if (!ks_testing::WaitUntil([&] { return file.exists(); }) || !file.open(QIODevice::ReadOnly)) return {};
    const QByteArray arguments = file.readAll();
    file.remove();
    return arguments;
  }

  ks_testing::TempHome home;
  QString folder;
};

TEST_F(KsOpenUrlTest, WebUrlsReachTheOpenerAsOneArgument) {
  ASSERT_TRUE(KsUtility::system::openUrl(QStringLiteral("https://example.com/a b?x=1;rm -rf /")));
  EXPECT_EQ(opened(), QByteArray("https://example.com/a%20b?x=1;rm%20-rf%20/\n"));
  ASSERT_TRUE(KsUtility::system::openUrl(QStringLiteral("HTTP://127.0.0.1:8080/")));
  EXPECT_EQ(opened(), QByteArray("http://127.0.0.1:8080/\n"));
}

TEST_F(KsOpenUrlTest, OtherUrlsAreRefusedAndNothingRuns) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://example.com/",
                          "http://", "https:///path", "example.com", "", "--help"}) {
    EXPECT_FALSE(KsUtility::system::openUrl(QString::fromUtf8(url))) << url;
  }
  // A last good one shows that the refused ones started nothing before it.
  ASSERT_TRUE(KsUtility::system::openUrl(QStringLiteral("http://example.com/")));
  EXPECT_EQ(opened(), QByteArray("http://example.com/\n"));
}

}  // namespace
