// Reads and writes the registry database from the shell, for tests and for the demo.
//
//   regtool set <key> <name> sz|dword <value>
//   regtool get <key> <name>           prints the value (text, or a decimal number)
//   regtool delete-value <key> <name>
//   regtool create <key>
//   regtool delete-key <key>
//
// <key> starts with HKCU\ or HKLM\ (or the long root names); <name> "@" is the key's default value.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"

namespace {

// The root handle, plus everything after the first backslash, converted to UTF-16.
struct KeyPath {
  HKEY root = nullptr;
  std::u16string subKey;
};

// Only the text before the first backslash is compared, exactly and case-sensitively, with the
// root names. "HKCU" alone gives an empty subkey, and "HKCU\Software\A" gives u"Software\\A".
bool ParseKey(const std::string& text, KeyPath* result) {
  const std::pair<const char*, HKEY> roots[] = {{"HKCU", HKEY_CURRENT_USER},
                                                {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                                {"HKLM", HKEY_LOCAL_MACHINE},
                                                {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}};
  const std::size_t split = text.find('\\');
  const std::string rootName = text.substr(0, split);
  for (const auto& [name, root] : roots) {
    if (rootName == name) {
      result->root = root;
      result->subKey = split == std::string::npos ? u"" : winport::Utf8ToUtf16(text.substr(split + 1));
      return true;
    }
  }
  std::fprintf(stderr, "regtool: unknown root in %s\n", text.c_str());
  return false;
}

// Only the exact text "@" maps to the empty name; any other name is converted as given.
std::u16string ValueName(const char* name) { return std::strcmp(name, "@") == 0 ? u"" : winport::Utf8ToUtf16(name); }

// Exits with 1 for a failed registry call, unlike Usage's 2, and prints the status number.
int Fail(const char* what, LONG status) {
  std::fprintf(stderr, "regtool: %s failed with %ld\n", what, static_cast<long>(status));
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: regtool set <key> <name> sz|dword <value> | get <key> <name> | delete-value <key> <name>"
               " | create <key> | delete-key <key>\n");
  return 2;
}

// Creates the key path first, so setting a value under a missing key works.
int Set(const KeyPath& path, const char* name, const std::string& type, const char* text) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(path.root, path.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Fail("create", status);
  const std::u16string valueName = ValueName(name);
  // The value is parsed as decimal with strtoul; any type word other than "dword" stores text.
  if (type == "dword") {
    const DWORD number = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    status = RegSetValueExW(key, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
  } else {
    const std::u16string wide = winport::Utf8ToUtf16(text);
    // The size counts the terminating null: "kept" is 5 units, so 10 bytes.
    status = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : Fail("set", status);
}

// Asks for the size first and then the data; if the size query fails, the second query is skipped
// and that status is reported.
int Get(const KeyPath& path, const char* name) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(path.root, path.subKey.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return Fail("open", status);
  DWORD type = 0;
  DWORD size = 0;
  const std::u16string valueName = ValueName(name);
  status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  // The extra zeroed char16_t keeps text stored without a terminator null-ended.
  std::vector<BYTE> data(size + sizeof(char16_t), 0);
  if (status == ERROR_SUCCESS) status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Fail("query", status);
  // A value is printed as a number only when it is REG_DWORD of exactly 4 bytes; anything else is
  // read as UTF-16.
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    std::printf("%u\n", number);
  } else {
    // A 14-byte "abcdef" gives 7 units; the trailing null is popped, leaving 6.
    std::u16string text(size / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    while (!text.empty() && text.back() == 0) text.pop_back();
    std::printf("%s\n", winport::Utf16ToUtf8(text).c_str());
  }
  return 0;
}

int DeleteValue(const KeyPath& path, const char* name) {
  HKEY key = nullptr;
  // Opens with full access because a KEY_READ handle refuses deletes with ERROR_ACCESS_DENIED.
  LONG status = RegOpenKeyExW(path.root, path.subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return Fail("open", status);
  status = RegDeleteValueW(key, ValueName(name).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : Fail("delete-value", status);
}

}  // namespace

// The key is parsed before the command is checked, so a bad root exits with 2 even for an unknown
// command. Every command needs its exact argument count, or Usage runs.
int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  KeyPath path;
  if (!ParseKey(argv[2], &path)) return 2;
  if (command == "set" && argc == 6) return Set(path, argv[3], argv[4], argv[5]);
  if (command == "get" && argc == 4) return Get(path, argv[3]);
  if (command == "delete-value" && argc == 4) return DeleteValue(path, argv[3]);
  if (command == "create" && argc == 3) {
    HKEY key = nullptr;
    const LONG status =
        RegCreateKeyExW(path.root, path.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : Fail("create", status);
  }
  if (command == "delete-key" && argc == 3) {
    // Returns ERROR_ACCESS_DENIED for a key that still has subkeys.
    const LONG status = RegDeleteKeyW(path.root, path.subKey.c_str());
    return status == ERROR_SUCCESS ? 0 : Fail("delete-key", status);
  }
  return Usage();
}
