/*
 * Checks DefinedDynamicSymbols against the C library this test runs with, found through the
 * address of fopen, and against a path where no file exists.
 */
#include "testing/ExportedSymbols.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>

#include "testing/TempHome.h"

namespace {

std::filesystem::path LibraryOf(void* symbol) {
  Dl_info info {};
  // dladdr returns 0 when the address lies in no loaded object; the empty path then fails the
  // assert in the caller.
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(ExportedSymbols, ListsWhatTheCLibraryDefinesAndNothingItOnlyUses) {
  const std::filesystem::path libc = LibraryOf(reinterpret_cast<void*>(&std::fopen));
  ASSERT_FALSE(libc.empty());
  const auto names = ks_testing::DefinedDynamicSymbols(libc);
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->count("fopen"), 1u);
  EXPECT_EQ(names->count("malloc"), 1u);
  // Versions stay off the names: "fopen@@GLIBC_2.2.5" would never match an expected list.
  for (const std::string& name : *names) ASSERT_EQ(name.find('@'), std::string::npos) << name;
}

TEST(ExportedSymbols, AFileThatIsNoLibraryGivesNothing) {
  ks_testing::TempHome home;
  EXPECT_EQ(ks_testing::DefinedDynamicSymbols(home.path() / "absent.so"), std::nullopt);
}

}  // namespace
