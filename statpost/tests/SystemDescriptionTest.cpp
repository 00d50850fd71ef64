/*
 * Checks what SystemDescription reports about the machine: the operating system name and language,
 * the browser version read from the registry, whole registry texts, the screen taken from a
 * setting or from a folder of display connectors, and the host version from the environment. The
 * fixture writes registry values into the temporary home's registry and builds connector folders
 * under m_drm, which the tests pass to Screen in place of a system folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SystemDescription.h"
#include "base/ErrorCodes.h"
#include "registry/Registry.h"
#include "support/StatpostFixture.h"

namespace fs = std::filesystem;
using vp::tally::SystemDescription;

namespace {

class SystemDescriptionTest : public ::testing::Test {
 protected:
  // Creates the key if needed and replaces its Version value with any type and bytes; a failed
  // ASSERT here returns only from this helper, not from the test.
  void setBrowserVersion(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Version", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void setBrowserText(const std::u16string& text) {
    // The size counts the terminating null: "11" gives (2 + 1) * 2 = 6 bytes.
    setBrowserVersion(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  // Each connector is a folder holding a status file, ended by a newline here, and a modes file
  // written exactly as given, one mode a line.
  void addConnector(const std::string& name, const std::string& status, const std::string& modes) {
    const fs::path connector = m_drm / name;
    fs::create_directories(connector);
    std::ofstream(connector / "status") << status << "\n";
    std::ofstream(connector / "modes") << modes;
  }

  statpost_test::StatpostEnvironment m_environment;
  // Declared after m_environment, so it is initialised once the temporary home exists.
  fs::path m_drm { m_environment.home().path() / "drm" };
};

}  // namespace

TEST_F(SystemDescriptionTest, OperatingSystemIsTheCouldNotReadName) {
  // Both are fixed answers the tests expect on this platform.
  EXPECT_EQ(SystemDescription::OsName(), u"WindowsGetFailed");
  EXPECT_EQ(SystemDescription::Language(), u"zh_cn");
}

TEST_F(SystemDescriptionTest, BrowserVersionTakesTheMajorNumber) {
  // Each write below replaces the previous value: text takes the number before the first dot
  // ("8.0.6001.18702" gives 8, "11" gives 11), text that is not a number gives 0, a DWORD is used
  // as the major number, and a binary value is not read as a version at all.
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie0.0");  // absent on a fresh machine
  setBrowserText(u"8.0.6001.18702");
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie8.0");
  setBrowserText(u"11");
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie11.0");
  setBrowserText(u"beta");
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie0.0");
  const DWORD number = 9;
  setBrowserVersion(REG_DWORD, &number, sizeof number);
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie9.0");
  setBrowserVersion(REG_BINARY, "\x07", 1);
  EXPECT_EQ(SystemDescription::BrowserVersion(), u"msie0.0");
}

TEST_F(SystemDescriptionTest, RegistryTextIsSizedToTheValue) {
  // 1000 characters take 2002 bytes with the null, and the whole text must come back, so the
  // reader has to size its buffer to the stored value.
  const std::u16string longText(1000, u'7');
  setBrowserText(longText);
  EXPECT_EQ(SystemDescription::ReadMachineText(u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version"), longText);
}

TEST_F(SystemDescriptionTest, ScreenComesFromTheSettingFirst) {
  // A connected connector exists, yet the setting is used: "1920x1080" becomes "1920.1080" with
  // depth 32, and a third number sets the depth.
  addConnector("card0-HDMI-A-1", "connected", "2560x1440\n");
  const auto fromSetting = SystemDescription::Screen("1920x1080", m_drm);
  ASSERT_TRUE(fromSetting.has_value());
  EXPECT_EQ(fromSetting->resolution, u"1920.1080");
  EXPECT_EQ(fromSetting->colourDepth, u"32");
  const auto withDepth = SystemDescription::Screen("1024x768x16", m_drm);
  ASSERT_TRUE(withDepth.has_value());
  EXPECT_EQ(withDepth->colourDepth, u"16");
  // Rejected in turn: no height, no width, an empty depth, letters, a zero width and a fourth
  // part.
  for (const char* bad : {"1920", "x1080", "1920x1080x", "axb", "0x10", "1920x1080x32x1"}) {
    EXPECT_FALSE(SystemDescription::Screen(bad, m_drm).has_value()) << bad;
  }
}

TEST_F(SystemDescriptionTest, ScreenFallsBackToTheFirstConnectedConnector) {
  // Neither a setting nor the m_drm folder exists yet, so there is no screen.
  EXPECT_FALSE(SystemDescription::Screen("", m_drm).has_value());  // no display: fields left out
  addConnector("card0-DP-1", "disconnected", "");
  addConnector("card0-eDP-2", "connected", "1920x1080\n1280x720\n");
  addConnector("card0-HDMI-A-1", "connected", "3840x2160\n");
  // Skipped folders: the card folder, which has no status file, and the disconnected port; of the
  // connected ones, "H" sorts before "e" in byte order.
  fs::create_directories(m_drm / "card0");  // the card itself has no status
  const auto screen = SystemDescription::Screen("", m_drm);
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->resolution, u"3840.2160");  // "card0-HDMI-A-1" sorts before "card0-eDP-2"
  EXPECT_EQ(screen->colourDepth, u"32");
}

TEST_F(SystemDescriptionTest, HostVersionShowsProductThenFileVersion) {
  // With the variable empty the version is empty; one value fills both the bracketed part and the
  // part after the dash.
  EXPECT_EQ(SystemDescription::HostVersion(), u"");
  m_environment.home().setEnv("VPCOMMON_HOST_VERSION", "4.3.2.1");
  EXPECT_EQ(SystemDescription::HostVersion(), u"(4.3.2.1)-4.3.2.1");
}
