/*
 * Answers one WMI query by listing network interfaces from a sysfs-style tree. ExecQuery checks
 * the namespace and the query text, NetworkAdapters enumerates the interfaces that have a device
 * entry, and PermanentAddress reads each hardware address, through an ethtool ioctl on the real
 * tree or from the address file otherwise. Results are WmiObject property maps whose values may be
 * null.
 */
#include "wmi/WmiQuery.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"

namespace winport::wmi {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSysfsNet = "/sys/class/net";
constexpr std::size_t kMaxHardwareAddress = 32;

// Changes ASCII letters only; every other character passes through unchanged.
std::u16string Upper(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return result;
}

// Drops leading and trailing whitespace and turns each inner run into one space: "  SELECT *\t
// FROM x " becomes "SELECT * FROM x".
std::u16string Collapse(std::u16string_view text) {
  std::u16string result;
  bool space = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      space = !result.empty();
      continue;
    }
    if (space) result += u' ';
    space = false;
    result += c;
  }
  return result;
}

fs::path NetRoot() {
  const char* redirected = std::getenv("WINPORT_SYSFS_NET");
  // An unset or empty variable falls back to the real tree.
  return redirected && redirected[0] ? fs::path(redirected) : fs::path(kSysfsNet);
}

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string HexOf(const unsigned char* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// The address the hardware was made with, which survives an address change; only the real
// interfaces can be asked, so a redirected tree answers with its "address" file.
std::optional<std::string> PermanentAddress(const std::string& interface, bool realTree) {
  // The name must fit in ifr_name together with its terminator.
  if (realTree && interface.size() < IFNAMSIZ) {
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
      // The kernel writes the address into the bytes that follow the request header, up to
      // request->size.
      alignas(ethtool_perm_addr) unsigned char storage[sizeof(ethtool_perm_addr) + kMaxHardwareAddress] {};
      auto* request = reinterpret_cast<ethtool_perm_addr*>(storage);
      request->cmd = ETHTOOL_GPERMADDR;
      request->size = kMaxHardwareAddress;
      ifreq ifr {};
      std::strncpy(ifr.ifr_name, interface.c_str(), IFNAMSIZ - 1);
      ifr.ifr_data = reinterpret_cast<char*>(storage);
      const bool asked = ioctl(probe, SIOCETHTOOL, &ifr) == 0;
      close(probe);
      const unsigned char* bytes = storage + sizeof(ethtool_perm_addr);
      // The kernel sets size to the address's real length; taking the minimum keeps the read
      // inside storage.
      const std::size_t size = std::min<std::size_t>(request->size, kMaxHardwareAddress);
      // A failed ioctl or an address of only zero bytes falls back to the address file.
      if (asked && size != 0 && std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; })) {
        return HexOf(bytes, size);
      }
    }
  }
  std::string address = ReadFirstLine(NetRoot() / interface / "address");
  // Example: "8c:16:45:aa:bb:cc" becomes "8C1645AABBCC" after this step and the upper-casing
  // below.
  address.erase(std::remove(address.begin(), address.end(), ':'), address.end());
  if (address.empty() || address.find_first_not_of('0') == std::string::npos) return std::nullopt;
  for (char& c : address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return address;
}

std::vector<WmiObject> NetworkAdapters() {
  const fs::path root = NetRoot();
  // Only the default path counts as real; a redirected tree is never asked through ioctl.
  const bool realTree = root == fs::path(kSysfsNet);
  std::vector<std::string> names;
  std::error_code error;
  // Because the error code is passed, a missing root yields no entries instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    std::error_code ignored;
    // Only interfaces with a device entry count as physical; exists follows a symlink, so the
    // link's target must exist.
    if (fs::exists(entry.path() / "device", ignored)) names.push_back(entry.path().filename().string());
  }
  // Byte order: "enp0s31f6" comes before "eth9", and both come before "wlp2s0".
  std::sort(names.begin(), names.end());
  std::vector<WmiObject> adapters;
  for (const std::string& name : names) {
    WmiObject adapter;
    adapter.set(u"Name", Utf8ToUtf16(name));
    const std::string current = ReadFirstLine(root / name / "address");
    // The current address keeps its colons and is only upper-cased; an empty or missing file gives
    // a null value.
    adapter.set(u"MACAddress", current.empty() ? std::nullopt : std::optional(Upper(Utf8ToUtf16(current))));
    const std::optional<std::string> permanent = PermanentAddress(name, realTree);
    adapter.set(u"PNPDeviceID", permanent ? std::optional(Utf8ToUtf16(*permanent)) : std::nullopt);
    adapter.set(u"PhysicalAdapter", u"TRUE");
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace

void WmiObject::set(std::u16string name, std::optional<std::u16string> value) {
  // Setting the same name a second time replaces the earlier value.
  m_properties[std::move(name)] = std::move(value);
}

std::optional<std::u16string> WmiObject::get(std::u16string_view name) const {
  const auto found = m_properties.find(name);
  // A missing property and a null one both come back as no value; the transparent comparator lets
  // a string_view do the lookup.
  return found == m_properties.end() ? std::nullopt : found->second;
}

HRESULT ExecQuery(std::u16string_view nameSpace, std::u16string_view query, std::vector<WmiObject>& results) {
  // Cleared first, so every error return leaves results empty.
  results.clear();
  if (Upper(nameSpace) != u"ROOT\\CIMV2") return WBEM_E_INVALID_NAMESPACE;
  const std::u16string text = Collapse(query);
  const std::u16string prefix = u"SELECT * FROM ";
  // After Collapse there must be text beyond the prefix; "SELECT * FROM" alone is an invalid
  // query.
  if (text.size() <= prefix.size() || Upper(text.substr(0, prefix.size())) != prefix) return WBEM_E_INVALID_QUERY;
  const std::u16string className = Upper(text.substr(prefix.size()));
  if (className != u"WIN32_NETWORKADAPTER") return WBEM_E_INVALID_CLASS;
  results = NetworkAdapters();
  return S_OK;
}

}  // namespace winport::wmi
