// A fresh process for the registry set-up test. With "setup" it sets the registry up first. It then
// registers an exit handler that reads a value back at exit and prints it, writes the value from
// main and returns.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"

namespace {

constexpr const char16_t* kKey = u"Software\\Kestrin\\ExitProbe";
constexpr const char16_t* kValue = u"text";

void PrintValueAtExit() {
  HKEY key = nullptr;
  char16_t buffer[64] = {};
  DWORD size = sizeof buffer - sizeof buffer[0];
  DWORD type = 0;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key);
  if (result == ERROR_SUCCESS) {
    result = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
  }
  if (result == ERROR_SUCCESS) {
    std::printf("at exit [%s]\n", winport::Utf16ToUtf8(buffer).c_str());
  } else {
    std::printf("at exit: error %ld\n", static_cast<long>(result));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "setup") == 0) winport::SetUpRegistry();
  std::atexit(PrintValueAtExit);
  const std::u16string text = u"kept";
  HKEY key = nullptr;
  const LONG created = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != ERROR_SUCCESS) return 2;
  const LONG set = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) return 2;
  std::printf("in main [%s]\n", winport::Utf16ToUtf8(text).c_str());
  std::fflush(stdout);
  return 0;
}
