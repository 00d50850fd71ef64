#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "<unset>";
}

// Pipes are socket files in the runtime folder, and a socket's path holds at most 107 bytes: the
// runtime folder stays short and private however long TMPDIR is, and goes with the home.
TEST(TempHome, RuntimeFolderIsShortAndPrivateWhateverTmpdirIs) {
  ks_testing::TempHome outer;
  const std::string long_tmp = outer.path().string() + "/" + std::string(120, 't');
  ASSERT_EQ(mkdir(long_tmp.c_str(), 0700), 0);
  outer.setEnv("TMPDIR", long_tmp);
  const std::string runtime_before = Env("XDG_RUNTIME_DIR");
  std::string runtime;
  {
    ks_testing::TempHome home;
    runtime = home.runtimeDir().string();
    EXPECT_EQ(home.path().string().rfind(long_tmp + "/", 0), 0u) << home.path();
    EXPECT_EQ(Env("HOME"), home.path().string());
    EXPECT_EQ(Env("XDG_RUNTIME_DIR"), runtime);
    EXPECT_LE(runtime.size(), 24u) << runtime;
    struct stat info {};
    ASSERT_EQ(stat(runtime.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
  struct stat gone {};
  EXPECT_NE(stat(runtime.c_str(), &gone), 0) << runtime;
  EXPECT_EQ(Env("XDG_RUNTIME_DIR"), runtime_before);
}

}  // namespace
