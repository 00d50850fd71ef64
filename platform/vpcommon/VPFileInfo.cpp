/*
 * Reads a program's file and product versions. For the running program, a non-empty
 * VPCOMMON_HOST_VERSION gives the file version. Otherwise the first line of "<program>.version"
 * gives the file version and an optional second line gives the product version. ParseVersion
 * accepts exactly four dot-separated 16-bit numbers and packs them into two DWORDs, and the
 * product version falls back to the file version.
 */
#include "vpcommon/VPFileInfo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "kernel/TextConversion.h"

namespace vp {

namespace {

struct Version {
  DWORD ms;
  DWORD ls;
};

std::optional<Version> ParseVersion(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  unsigned long parts[4];
  std::size_t position = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (position >= text.size() || text[position] != '.') return std::nullopt;
      ++position;
    }
    const std::size_t start = position;
    unsigned long value = 0;
    // At most six digits are read per part, so the value cannot overflow before the range check.
    while (position < text.size() && text[position] >= '0' && text[position] <= '9' && position - start < 6) {
      value = value * 10 + static_cast<unsigned long>(text[position] - '0');
      ++position;
    }
    // An empty part or one above 65535 fails the whole version.
    if (position == start || value > 0xFFFF) return std::nullopt;
    parts[i] = value;
  }
  // Nothing may follow the fourth number.
  if (position != text.size()) return std::nullopt;
  return Version { static_cast<DWORD>(parts[0] << 16 | parts[1]), static_cast<DWORD>(parts[2] << 16 | parts[3]) };
}

bool IsRunningProgram(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // equivalent compares the files themselves, so different spellings of the same path match; any
  // error counts as not running.
  return !error && std::filesystem::equivalent(self, path, error) && !error;
}

}  // namespace

bool VPFileInfo::GetFileVersion(const char16_t* path, DWORD* fileVersionMs, DWORD* fileVersionLs,
                                DWORD* productVersionMs, DWORD* productVersionLs) {
  if (path == nullptr || path[0] == 0) return false;
  const std::filesystem::path program = winport::Utf16ToUtf8(path);
  std::optional<Version> file;
  std::optional<Version> product;
  const char* setting = std::getenv("VPCOMMON_HOST_VERSION");
  // The variable applies only when the path names the running program; other programs still read
  // their .version file.
  if (setting != nullptr && setting[0] != 0 && IsRunningProgram(program)) {
    file = ParseVersion(setting);
    if (!file) return false;
  } else {
    std::ifstream in(program.string() + ".version");
    std::string line;
    if (!std::getline(in, line)) return false;
    file = ParseVersion(line);
    if (!file) return false;
    // A missing second line, an empty one or a lone CR leaves the product version to fall back to
    // the file version.
    if (std::getline(in, line) && !line.empty() && line != "\r") {
      product = ParseVersion(line);
      if (!product) return false;
    }
  }
  if (!product) product = file;
  // Outputs passed as null are skipped.
  if (fileVersionMs) *fileVersionMs = file->ms;
  if (fileVersionLs) *fileVersionLs = file->ls;
  if (productVersionMs) *productVersionMs = product->ms;
  if (productVersionLs) *productVersionLs = product->ls;
  return true;
}

}  // namespace vp
