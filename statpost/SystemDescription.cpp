/*
 * Works out the description every report carries. The operating system name is fixed, and the
 * browser version comes from a registry value under HKEY_LOCAL_MACHINE. The screen comes from a
 * setting or from the first connected display connector under a sysfs directory, and the host
 * version from the application file's version data. ParseMode turns screen text into a "W.H"
 * resolution and a colour depth.
 */
#include "SystemDescription.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "stringarg/VPStringArgW.h"
#include "vpcommon/VPFileInfo.h"
#include "vpcommon/VPPath.h"

namespace vp::tally {

namespace {

constexpr const char16_t* kBrowserKey = u"SOFTWARE\\Microsoft\\Internet Explorer";
constexpr unsigned long kDefaultColourDepth = 32;

std::u16string Wide(const char* text) { return winport::Utf8ToUtf16(text); }

std::optional<ScreenMode> ParseMode(const std::string& text, unsigned long defaultDepth) {
  std::vector<unsigned long> numbers;
  std::size_t start = 0;
  for (;;) {
    // Splits on "x": "1920x1080x32" gives 1920, 1080 and 32, while an empty piece, as in "1920x"
    // or "x1080", fails the parse.
    const std::size_t end = text.find('x', start);
    const std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    // At most six digits per piece, so stoul can neither overflow nor throw here.
    if (piece.empty() || piece.size() > 6 || piece.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    numbers.push_back(std::stoul(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (numbers.size() < 2 || numbers.size() > 3) return std::nullopt;
  // With two numbers the given default depth is used, so "1920x1080" becomes "1920.1080" and "32".
  const unsigned long depth = numbers.size() == 3 ? numbers[2] : defaultDepth;
  if (numbers[0] == 0 || numbers[1] == 0 || depth == 0) return std::nullopt;
  const std::string resolution = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]);
  return ScreenMode {Wide(resolution.c_str()), Wide(std::to_string(depth).c_str())};
}

}  // namespace

std::u16string SystemDescription::OsName() { return u"WindowsGetFailed"; }

std::optional<std::u16string> SystemDescription::ReadMachineText(const char16_t* keyPath, const char16_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::u16string> text;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The first query only asks for the size; the buffer gets one char16_t more than that.
    std::vector<BYTE> data(size + sizeof(char16_t));  // sized to the value, with room for a terminator
    if (RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string value(reinterpret_cast<const char16_t*>(data.data()), size / sizeof(char16_t));
        // Cut at the first NUL, because the stored size may count the terminator.
        text = value.substr(0, value.find(u'\0'));
      } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::copy(data.begin(), data.begin() + sizeof number, reinterpret_cast<BYTE*>(&number));
        text = Wide(std::to_string(number).c_str());
      }
    }
  }
  RegCloseKey(key);
  return text;
}

std::u16string SystemDescription::BrowserVersion() {
  int major = 0;
  if (const auto version = ReadMachineText(kBrowserKey, u"Version")) {
    for (char16_t c : *version) {
      // Reads only the leading digits: "8.0.7601" gives 8, and no digits give 0. The 100000 check
      // stops the loop before int could overflow.
      if (c < u'0' || c > u'9' || major > 100000) break;
      major = major * 10 + (c - u'0');
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "msie%d.0", major);
  return Wide(text);
}

std::optional<ScreenMode> SystemDescription::Screen(const std::string& setting, const std::filesystem::path& drmRoot) {
  if (!setting.empty()) return ParseMode(setting, kDefaultColourDepth);
  std::error_code error;
  std::vector<std::filesystem::path> connectors;
  // A missing or unreadable directory sets error and yields no entries rather than throwing.
  for (const auto& entry : std::filesystem::directory_iterator(drmRoot, error)) {
    std::error_code ignored;
    if (std::filesystem::exists(entry.path() / "status", ignored)) connectors.push_back(entry.path());
  }
  // Sorted so that the same connector wins on every run, whatever order the directory lists them
  // in.
  std::sort(connectors.begin(), connectors.end());
  for (const auto& connector : connectors) {
    std::string status;
    std::getline(std::ifstream(connector / "status"), status);
    if (status != "connected") continue;
    std::string mode;
    // Only the first line of "modes" is used. A connected connector whose mode cannot be parsed
    // ends the search with nothing.
    std::getline(std::ifstream(connector / "modes"), mode);
    return ParseMode(mode, kDefaultColourDepth);
  }
  return std::nullopt;
}

std::u16string SystemDescription::HostVersion() {
  std::u16string path;
  VPStringArgW sink(path);
  if (!VPPath::getAppPath(&sink)) return {};
  DWORD file[2] = {};
  DWORD product[2] = {};
  if (!VPFileInfo::GetFileVersion(path.c_str(), &file[0], &file[1], &product[0], &product[1])) return {};
  char text[96];
  // Each DWORD holds two parts, in its high and its low 16 bits, so 0x00010002 prints as "1.2".
  std::snprintf(text, sizeof text, "(%u.%u.%u.%u)-%u.%u.%u.%u", HIWORD(product[0]), LOWORD(product[0]),
                HIWORD(product[1]), LOWORD(product[1]), HIWORD(file[0]), LOWORD(file[0]), HIWORD(file[1]),
                LOWORD(file[1]));
  return Wide(text);
}

}  // namespace vp::tally
