#pragma once
// The machine id every report carries: the MD5 of the physical network adapters' hardware addresses,
// kept in a per-user registry cache so that it stays the same across runs. Without adapters it is
// the MD5 of the system's machine id file, which is not cached.

#include <filesystem>
#include <optional>
#include <string>

namespace vp::tally {

class MachineId {
 public:
  static constexpr const char16_t* kCacheKey = u"Software\\Classes\\CLSID\\{9D2AC056-130E-4b58-B1C4-3EAC210D4C66}";
  static constexpr std::size_t kMaxAdapterText = 511;

  // The cached id, else one worked out (and cached when it came from adapters); empty when none.
  static std::u16string Obtain(const std::filesystem::path& machineIdFile = "/etc/machine-id");

  // The adapters' device ids joined by "+", stopping at the first without one or before the text
  // would reach 511 characters.
  static std::u16string AdapterText();
  static std::optional<std::u16string> ReadCache();
  static bool WriteCache(const std::u16string& id);
};

}  // namespace vp::tally
