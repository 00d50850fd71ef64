/*
 * Checks what StatpostSettings::Load returns: its defaults, values read from a settings file,
 * environment variables that win over that file, which lines count as comments, which time-outs
 * are rejected, and the fallback to the XDG config folder. Each test gets a fresh
 * StatpostEnvironment, which points STATPOST_CONFIG at statpost.conf in the temporary home and
 * empties the STATPOST_ variables, so each Load sees only what that test wrote or set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StatpostSettings.h"
#include "support/StatpostFixture.h"

using vp::tally::StatpostSettings;

namespace {

class StatpostSettingsTest : public ::testing::Test {
 protected:
  // Writes the file that the environment's STATPOST_CONFIG names; the temporary stream closes at
  // the end of the statement, so the text is on disk before the next Load reads it.
  void writeConfig(const std::string& text) { std::ofstream(m_environment.home().path() / "statpost.conf") << text; }
  statpost_test::StatpostEnvironment m_environment;
};

}  // namespace

TEST_F(StatpostSettingsTest, DefaultsWithoutFileOrVariables) {
  const StatpostSettings settings = StatpostSettings::Load();
  EXPECT_EQ(settings.serverUrl, "");
  EXPECT_EQ(settings.des3Key, "");
  // With no file and every variable empty, the time-out falls back to 300000 ms.
  EXPECT_EQ(settings.timeoutMs, 300000u);
  EXPECT_EQ(settings.screen, "");
}

TEST_F(StatpostSettingsTest, FileGivesValuesAndVariablesWin) {
  // The text has a leading space, spaces around "=", an unknown key and a line without "="; the
  // expected values show that keys and values are trimmed and that the odd lines are skipped
  // without disturbing the lines after them.
  writeConfig("# comment\n server_url = http://stats.test:8080/ \ndes3_key=abcdefghijklmnopqrstuvwx\n"
              "timeout_ms = 1500\nscreen=800x600\nunknown = 1\nno separator line\n");
  StatpostSettings settings = StatpostSettings::Load();
  EXPECT_EQ(settings.serverUrl, "http://stats.test:8080");  // the trailing slash goes
  EXPECT_EQ(settings.des3Key, "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(settings.timeoutMs, 1500u);
  EXPECT_EQ(settings.screen, "800x600");
  // Load reads the environment anew on each call, so variables set after the first Load take over
  // the file's values on the second.
  m_environment.home().setEnv("STATPOST_TIMEOUT_MS", "250");
  m_environment.home().setEnv("STATPOST_SERVER_URL", "http://127.0.0.1:9");
  settings = StatpostSettings::Load();
  EXPECT_EQ(settings.timeoutMs, 250u);
  EXPECT_EQ(settings.serverUrl, "http://127.0.0.1:9");
}

// A key is any 24 characters, " #" among them, so a "#" after a value is part of it: comments
// take a whole line.
TEST_F(StatpostSettingsTest, OnlyAWholeLineIsAComment) {
  // An indented "#" line is still a whole comment line, so server_url stays empty.
  writeConfig("  # server_url = http://commented.test\ndes3_key = abcdefghijk #mnopqrstuvwx\n");
  const StatpostSettings settings = StatpostSettings::Load();
  EXPECT_EQ(settings.serverUrl, "");
  EXPECT_EQ(settings.des3Key, "abcdefghijk #mnopqrstuvwx");
}

TEST_F(StatpostSettingsTest, UnreadableTimeOutKeepsTheDefault) {
  // Each text is rejected: zero, a negative number, a number with a unit after it, and a value
  // above the unsigned 32-bit range; every one leaves the 300000 default.
  for (const char* text : {"0", "-5", "12ms", "99999999999"}) {
    m_environment.home().setEnv("STATPOST_TIMEOUT_MS", text);
    EXPECT_EQ(StatpostSettings::Load().timeoutMs, 300000u) << text;
  }
}

TEST_F(StatpostSettingsTest, FileFallsBackToTheXdgConfigFolder) {
  // Emptying STATPOST_CONFIG makes Load look in .config/statpost under the temporary home, which
  // the environment uses as its XDG config folder.
  m_environment.home().setEnv("STATPOST_CONFIG", "");
  const auto folder = m_environment.home().path() / ".config/statpost";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "statpost.conf") << "server_url=http://xdg.test\n";
  EXPECT_EQ(StatpostSettings::Load().serverUrl, "http://xdg.test");
}
