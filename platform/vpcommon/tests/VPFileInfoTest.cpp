/*
 * Tests VPFileInfo::GetFileVersion, which reads a program's version from a text file named after
 * the program with .version appended. For the running program it reads the version from the
 * VPCOMMON_HOST_VERSION setting instead. Each version a.b.c.d packs into two words, a<<16|b and
 * c<<16|d.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/TextConversion.h"
#include "stringarg/VPStringArgW.h"
#include "testing/TempHome.h"
#include "vpcommon/VPFileInfo.h"
#include "vpcommon/VPPath.h"

using vp::VPFileInfo;

namespace {

struct Versions {
  bool ok;
  DWORD fileMs, fileLs, productMs, productLs;
};

// The path goes to the wide-character API as UTF-16; ok is false when no version can be read.
Versions Read(const std::filesystem::path& program) {
  Versions v {};
  v.ok = VPFileInfo::GetFileVersion(winport::Utf8ToUtf16(program.string()).c_str(), &v.fileMs, &v.fileLs,
                                    &v.productMs, &v.productLs);
  return v;
}

}  // namespace

TEST(VPFileInfo, ReadsTheVersionFileBesideTheProgram) {
  ks_testing::TempHome home;
  const auto program = home.path() / "host";
  std::ofstream(program.string() + ".version") << "3.12.405.6\n";
  Versions v = Read(program);
  ASSERT_TRUE(v.ok);
  // 3.12 packs to 0x0003000C and 405.6 to 0x01950006.
  EXPECT_EQ(v.fileMs, (3u << 16) | 12u);
  EXPECT_EQ(v.fileLs, (405u << 16) | 6u);
  // With a single line, the product version equals the file version.
  EXPECT_EQ(v.productMs, v.fileMs);
  EXPECT_EQ(v.productLs, v.fileLs);

  // With two CRLF-ended lines, the first gives the file version and the second the product
  // version.
  std::ofstream(program.string() + ".version") << "1.2.3.4\r\n5.6.7.8\r\n";
  v = Read(program);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.fileMs, (1u << 16) | 2u);
  EXPECT_EQ(v.productLs, (7u << 16) | 8u);
}

TEST(VPFileInfo, RefusesMissingOrMalformedVersions) {
  ks_testing::TempHome home;
  const auto program = home.path() / "host";
  // No .version file exists yet, so the first read fails.
  EXPECT_FALSE(Read(program).ok);
  // Refused: three or five parts, a non-digit, an empty text, an empty part, and 70000, which does
  // not fit in 16 bits.
  for (const char* text : {"1.2.3", "1.2.3.4.5", "1.2.3.x", "70000.1.1.1", "", "1..2.3"}) {
    std::ofstream(program.string() + ".version") << text << "\n";
    EXPECT_FALSE(Read(program).ok) << text;
  }
}

TEST(VPFileInfo, SettingGivesTheRunningProgramsVersion) {
  ks_testing::TempHome home;
  home.setEnv("VPCOMMON_HOST_VERSION", "9.8.7.6");
  std::u16string self;
  vp::VPStringArgW sink(self);
  ASSERT_TRUE(vp::VPPath::getAppPath(&sink));
  // The sink receives a path that names the same file as /proc/self/exe.
  EXPECT_TRUE(std::filesystem::equivalent(winport::Utf16ToUtf8(self), "/proc/self/exe"));
  const Versions v = Read(winport::Utf16ToUtf8(self));
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.fileMs, (9u << 16) | 8u);
  EXPECT_EQ(v.productLs, (7u << 16) | 6u);
  // Another program is not the host: the setting does not apply to it.
  EXPECT_FALSE(Read(home.path() / "other").ok);
}
