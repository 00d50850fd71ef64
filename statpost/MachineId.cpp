/*
 * Obtain tries the registry cache first. Failing that, it takes the MD5 of the adapters' device
 * ids and caches it, and failing that, the MD5 of the machine id file's first line, which is not
 * cached.
 */
#include "MachineId.h"

#include <fstream>
#include <vector>

#include "StatpostLog.h"
#include "TrimSpace.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "vpcommon/VPCoder.h"
#include "wmi/WmiQuery.h"

namespace vp::tally {

namespace {

// At most 128 bytes, or 64 UTF-16 characters, are read; the buffer's extra character stays zero,
// so the text always ends.
constexpr DWORD kMaxCacheBytes = 128;
constexpr std::size_t kMaxIdLength = 260;

}  // namespace

std::optional<std::u16string> MachineId::ReadCache() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kCacheKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char16_t buffer[kMaxCacheBytes / sizeof(char16_t) + 1] = {};
  DWORD size = kMaxCacheBytes;
  DWORD type = 0;
  const LONG result = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  // An empty value or one that is not a string counts as no cache; a value longer than the buffer
  // makes the query fail.
  if (result != ERROR_SUCCESS || type != REG_SZ || buffer[0] == 0) return std::nullopt;
  return std::u16string(buffer);
}

bool MachineId::WriteCache(const std::u16string& id) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kCacheKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG result = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                                     static_cast<DWORD>((id.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

std::u16string MachineId::AdapterText() {
  std::vector<winport::wmi::WmiObject> adapters;
  // A failed query gives empty text, which sends Obtain to the machine id file.
  if (winport::wmi::ExecQuery(u"ROOT\\CIMV2", u"SELECT * FROM Win32_NetworkAdapter", adapters) != S_OK) return {};
  std::u16string text;
  for (const auto& adapter : adapters) {
    const std::optional<std::u16string> id = adapter.get(u"PNPDeviceID");
    // The first adapter without the property ends the list; later adapters are left out.
    if (!id) break;
    // With 500 characters already joined, a 10-character id needs 511, which is not below the
    // limit, so the loop stops.
    const std::size_t next = text.size() + (text.empty() ? 0 : 1) + id->size();
    if (next >= kMaxAdapterText) break;
    if (!text.empty()) text += u'+';
    text += *id;
  }
  return text;
}

std::u16string MachineId::Obtain(const std::filesystem::path& machineIdFile) {
  if (std::optional<std::u16string> cached = ReadCache()) return *cached;
  const std::u16string adapters = AdapterText();
  if (!adapters.empty()) {
    // The text is converted to UTF-8 before hashing, so the digest covers UTF-8 bytes.
    const std::u16string id = winport::Utf8ToUtf16(VPCoder::encode_to_md5(winport::Utf16ToUtf8(adapters)));
    // An empty or overlong digest gives an empty id, and nothing is cached.
    if (id.empty() || id.size() >= kMaxIdLength) return {};
    // A failed write is only logged; the next run works the id out again.
    if (!WriteCache(id)) StatpostLog("cannot write the machine-id cache; the id holds for this run");
    return id;
  }
  // The same empty text on every machine would give all of them one id: use the system's own id,
  // digested so that it never leaves the machine as it is.
  std::string systemId;
  // Only the first line is read; a missing file leaves the text empty and the id empty.
  std::getline(std::ifstream(machineIdFile), systemId);
  systemId = TrimSpace(systemId);
  if (systemId.empty()) return {};
  return winport::Utf8ToUtf16(VPCoder::encode_to_md5(systemId));
}

}  // namespace vp::tally
