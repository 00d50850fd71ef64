/*
 * Tests how the machine id is derived, inside a scratch home whose sysfs net directory is pointed
 * to by WINPORT_SYSFS_NET. addAdapter makes an adapter directory with an address file and a device
 * link. machineIdFile writes the system id file that is passed to Obtain. The tests cover the
 * digest of the joined adapter text, the cache that a second process reuses, the fallback to the
 * system id, and where joining stops.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MachineId.h"
#include "kernel/TextConversion.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "vpcommon/VPCoder.h"

namespace fs = std::filesystem;
using vp::tally::MachineId;

namespace {

class MachineIdTest : public ::testing::Test {
 protected:
  MachineIdTest() : m_net(m_environment.home().path() / "net") {
    fs::create_directories(m_net);
    fs::create_directories(m_environment.home().path() / "devices");
    m_environment.home().setEnv("WINPORT_SYSFS_NET", m_net.string());
  }
  void addAdapter(const std::string& name, const std::string& address) {
    fs::create_directories(m_net / name);
    std::ofstream(m_net / name / "address") << address << "\n";
    // Every test adapter links its device to the same empty directory.
    fs::create_directory_symlink(m_environment.home().path() / "devices", m_net / name / "device");
  }
  fs::path machineIdFile(const std::string& content) {
    const fs::path file = m_environment.home().path() / "machine-id";
    std::ofstream(file) << content;
    return file;
  }
  static std::u16string Md5(const std::string& text) { return winport::Utf8ToUtf16(vp::VPCoder::encode_to_md5(text)); }

  statpost_test::StatpostEnvironment m_environment;
  fs::path m_net;
};

}  // namespace

TEST_F(MachineIdTest, DigestsTheAdaptersAndCachesTheId) {
  addAdapter("wlan0", "a4:5e:60:01:02:0f");
  addAdapter("eth0", "8c:16:45:aa:bb:cc");
  // Addresses are upper-cased without colons and joined with "+", with eth0's address first.
  EXPECT_EQ(MachineId::AdapterText(), u"8C1645AABBCC+A45E6001020F");
  // When adapters are present, the content of the system id file plays no part.
  const std::u16string id = MachineId::Obtain(machineIdFile("ignored\n"));
  EXPECT_EQ(id, Md5("8C1645AABBCC+A45E6001020F"));
  EXPECT_EQ(MachineId::ReadCache(), id);
}

TEST_F(MachineIdTest, ASecondProcessReusesTheCache) {
  addAdapter("eth0", "8c:16:45:aa:bb:cc");
  const std::u16string first = MachineId::Obtain(machineIdFile(""));
  ASSERT_FALSE(first.empty());
  fs::remove_all(m_net / "eth0");
  // The helper runs as a separate process and must print the cached id, not one derived from eth1.
  addAdapter("eth1", "02:00:00:00:00:01");  // new hardware: the cache still decides
  ks_testing::ChildProcess helper((ks_testing::BinDir() / "statpost_helper").string(), {"machineid"});
  EXPECT_EQ(helper.readLine(std::chrono::seconds(60)), winport::Utf16ToUtf8(first));
  EXPECT_EQ(helper.exitCode(std::chrono::seconds(60)), 0);
}

TEST_F(MachineIdTest, WithoutAdaptersTheSystemIdIsDigestedAndNotCached) {
  const std::u16string id = MachineId::Obtain(machineIdFile("4f1c0e5d2a3b4c5d6e7f8091a2b3c4d5\n"));
  EXPECT_EQ(id, Md5("4f1c0e5d2a3b4c5d6e7f8091a2b3c4d5"));
  // The line end is dropped before hashing, and the result differs from the digest of empty text.
  EXPECT_NE(id, Md5(""));
  EXPECT_FALSE(MachineId::ReadCache().has_value());
}

TEST_F(MachineIdTest, WithoutAdaptersOrSystemIdThereIsNoId) {
  EXPECT_EQ(MachineId::Obtain(m_environment.home().path() / "absent"), u"");
  // A file that holds only white space counts as having no system id.
  EXPECT_EQ(MachineId::Obtain(machineIdFile(" \n")), u"");
  EXPECT_FALSE(MachineId::ReadCache().has_value());
}

TEST_F(MachineIdTest, JoinStopsAtAnAdapterWithoutIdAndBeforeTheLengthLimit) {
  addAdapter("a0", "00:00:00:00:00:01");
  addAdapter("a1", "00:00:00:00:00:00");  // no usable address: the list ends here
  addAdapter("a2", "00:00:00:00:00:02");
  // a2, which comes after the zero address, is left out as well.
  EXPECT_EQ(MachineId::AdapterText(), u"000000000001");
  fs::remove_all(m_net / "a1");
  fs::remove_all(m_net / "a2");
  // 20-byte addresses give 40 characters each: 12 fit into 12 * 41 - 1 = 491, a 13th would make 532.
  for (int i = 0; i < 14; ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", i + 1);
    std::string address = byte;
    // Twenty bytes such as "01:01:…" give 40 characters once upper-cased without colons.
    for (int b = 1; b < 20; ++b) address += std::string(":") + byte;
    addAdapter("b" + std::to_string(10 + i), address);
  }
  const std::u16string text = MachineId::AdapterText();
  EXPECT_LT(text.size(), MachineId::kMaxAdapterText);
  // Only 12 of the 14 long adapters are joined.
  EXPECT_EQ(text.size(), 12u * 41u - 1u + 13u);  // "a0"'s 12 characters and "+" come first
}
