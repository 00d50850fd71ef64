/*
 * Tests ExecQuery against a fake interface tree in a temporary home, pointed to by
 * WINPORT_SYSFS_NET. They check which interfaces are listed and in what order, how addresses
 * become properties, and which namespaces, classes and queries are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/ErrorCodes.h"
#include "testing/TempHome.h"
#include "wmi/WmiQuery.h"

namespace fs = std::filesystem;
using winport::wmi::ExecQuery;
using winport::wmi::WmiObject;

namespace {

// A fake /sys/class/net: physical adapters have a "device" link, virtual ones do not.
class FakeNetTree {
 public:
  explicit FakeNetTree(ks_testing::TempHome& home) : m_root(home.path() / "net") {
    fs::create_directories(m_root);
    // The target of every device link; it must exist because the lookup follows the link.
    fs::create_directories(home.path() / "pci");
    m_devices = home.path() / "pci";
    home.setEnv("WINPORT_SYSFS_NET", m_root.string());
  }
  void add(const std::string& name, const std::string& address, bool physical) {
    fs::create_directories(m_root / name);
    std::ofstream(m_root / name / "address") << address << "\n";
    if (physical) fs::create_directory_symlink(m_devices, m_root / name / "device");
  }

 private:
  fs::path m_root;
  fs::path m_devices;
};

}  // namespace

TEST(WmiQuery, ListsPhysicalAdaptersInNameOrderWithPermanentAddress) {
  ks_testing::TempHome home;
  FakeNetTree tree(home);
  tree.add("wlp2s0", "a4:5e:60:01:02:0f", true);
  tree.add("lo", "00:00:00:00:00:00", false);
  tree.add("enp0s31f6", "8c:16:45:aa:bb:cc", true);
  tree.add("docker0", "02:42:ac:11:00:02", false);
  // A physical adapter whose address is all zeros, used for the null PNPDeviceID.
  tree.add("eth9", "00:00:00:00:00:00", true);

  std::vector<WmiObject> adapters;
  ASSERT_EQ(ExecQuery(u"ROOT\\CIMV2", u"SELECT * FROM Win32_NetworkAdapter", adapters), S_OK);
  // lo and docker0 have no device link, which leaves three adapters.
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].get(u"Name"), u"enp0s31f6");
  // In a redirected tree, the permanent address is the address file's text without colons,
  // upper-cased.
  EXPECT_EQ(adapters[0].get(u"PNPDeviceID"), u"8C1645AABBCC");
  EXPECT_EQ(adapters[0].get(u"MACAddress"), u"8C:16:45:AA:BB:CC");
  EXPECT_EQ(adapters[1].get(u"Name"), u"eth9");
  EXPECT_FALSE(adapters[1].get(u"PNPDeviceID").has_value());  // no usable address: a null value
  EXPECT_EQ(adapters[2].get(u"PNPDeviceID"), u"A45E6001020F");
  EXPECT_FALSE(adapters[2].get(u"NoSuchProperty").has_value());
}

TEST(WmiQuery, EmptyOrMissingTreeGivesNoAdapters) {
  ks_testing::TempHome home;
  home.setEnv("WINPORT_SYSFS_NET", (home.path() / "absent").string());
  // Two objects beforehand, to show that results gets cleared.
  std::vector<WmiObject> adapters(2);
  // Lower case and a double space still match.
  EXPECT_EQ(ExecQuery(u"root\\cimv2", u"select *  from win32_networkadapter", adapters), S_OK);
  EXPECT_TRUE(adapters.empty());
}

// Each call fails before the interface tree is read, so no fake tree is needed.
TEST(WmiQuery, RefusesOtherNamespacesClassesAndQueries) {
  std::vector<WmiObject> adapters;
  EXPECT_EQ(ExecQuery(u"ROOT\\DEFAULT", u"SELECT * FROM Win32_NetworkAdapter", adapters), WBEM_E_INVALID_NAMESPACE);
  EXPECT_EQ(ExecQuery(u"ROOT\\CIMV2", u"SELECT * FROM Win32_Process", adapters), WBEM_E_INVALID_CLASS);
  EXPECT_EQ(ExecQuery(u"ROOT\\CIMV2", u"DELETE Win32_NetworkAdapter", adapters), WBEM_E_INVALID_QUERY);
}
