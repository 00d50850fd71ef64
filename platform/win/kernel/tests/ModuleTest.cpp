/*
 * Tests GetModuleFileNameW and GetModuleHandleExW against what Linux reports. The program's own
 * path comes from /proc/self/exe, truncation follows the Win32 buffer rules, and an address maps
 * to the library or program that holds it. A separately loaded probe library shows whether the
 * returned handle keeps that library loaded.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/Module.h"
#include "kernel/TextConversion.h"
#include "testing/BuildPaths.h"

namespace {

// Reads the expected program path straight from the kernel, without going through the code under
// test.
std::u16string ExecutablePath() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? winport::Utf8ToUtf16(std::string(self, length)) : std::u16string();
}

}  // namespace

TEST(Module, ProgramFileNameIsTheExecutable) {
  WCHAR buffer[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  const std::u16string expected = ExecutablePath();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(Module, SmallBufferIsTruncatedAndTerminated) {
  WCHAR buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // A short buffer returns its full size: five units and a terminating zero, with
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 6), 6u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), ExecutablePath().substr(0, 5));
}

TEST(Module, UnknownHandlesAreRefused) {
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1000), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

namespace {

std::u16string FileNameOf(HMODULE module) {
  WCHAR buffer[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH * 4);
  return std::u16string(buffer, length);
}

// These flags look an address up without taking a reference, so nothing has to be released
// afterwards.
const DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

}  // namespace

TEST(Module, AnAddressInALibraryNamesThatLibrary) {
  HMODULE module = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&GetModuleHandleExW), &module));
  ASSERT_NE(module, nullptr);
  const std::u16string path = FileNameOf(module);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // 14 is the length of "/libwinport.so", so the path must be longer than that name alone.
  ASSERT_GT(path.size(), 14u);
  EXPECT_EQ(path.front(), u'/');
  EXPECT_EQ(path.substr(path.size() - 14), u"/libwinport.so");
}

TEST(Module, AnAddressInTheProgramNamesTheProgram) {
  // A static object lies in the program's own data, not in a library.
  static const int inThisProgram = 0;
  HMODULE module = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&inThisProgram), &module));
  EXPECT_EQ(FileNameOf(module), ExecutablePath());
}

TEST(Module, AnAddressInNoModuleIsNotFound) {
  int onTheStack = 0;
  // The handle is preset to 1 so that the test can see the failed call clear it.
  HMODULE module = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&onTheStack), &module));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(module, nullptr);
  // Looking a module up by name is not supported and fails with ERROR_NOT_SUPPORTED.
  EXPECT_FALSE(GetModuleHandleExW(0, u"libwinport.so", &module));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Module, AReferenceIsTakenUnlessAskedNotTo) {
  const std::string path = (ks_testing::LibDir() / "libwinport_module_probe.so").string();
  // The probe library is loaded once while a reference is taken and once while it is not.
  for (const bool unchanged : {false, true}) {
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loaded, nullptr) << dlerror();
    void* anchor = dlsym(loaded, "ModuleProbeAnchor");
    ASSERT_NE(anchor, nullptr);
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | (unchanged ? GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT : 0);
    ASSERT_TRUE(GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(anchor), &module));
    // The module handle is the same value that dlopen returned, so dlclose accepts it.
    EXPECT_EQ(static_cast<void*>(module), loaded) << "the handle is the library's";
    EXPECT_EQ(FileNameOf(module), winport::Utf8ToUtf16(path));
    dlclose(loaded);
    // RTLD_NOLOAD returns a handle only while the library is still loaded, and that handle counts
    // as one more reference.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (unchanged) {
      EXPECT_EQ(still, nullptr) << "no reference was taken";
      EXPECT_EQ(GetModuleFileNameW(module, nullptr, 0), 0u);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "an unloaded module's handle names nothing";
    } else {
      ASSERT_NE(still, nullptr) << "the handle's reference keeps it loaded";
      dlclose(still);
      // Dropping the reference that GetModuleHandleExW took must finally unload the library.
      dlclose(module);
      EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
  }
}
