#include <gtest/gtest.h>

#include <unistd.h>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/Module.h"
#include "kernel/TextConversion.h"

namespace {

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
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 6), 6u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), ExecutablePath().substr(0, 5));
}

TEST(Module, OtherModulesAreUnknown) {
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1000), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
