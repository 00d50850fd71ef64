#pragma once
// The WMI query the system runs: the network adapters of namespace ROOT\CIMV2, class
// Win32_NetworkAdapter, as a forward-only "SELECT * FROM" query. Physical adapters are the interfaces
// under /sys/class/net (or $WINPORT_SYSFS_NET) that have a "device" link, in interface-name order.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/WinTypes.h"

constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100E);
constexpr HRESULT WBEM_E_INVALID_CLASS = static_cast<HRESULT>(0x80041010);
constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017);

namespace winport::wmi {

// One object of a result. Properties of Win32_NetworkAdapter: "Name" (interface name), "MACAddress"
// (current address, "AA:BB:CC:DD:EE:FF"), "PNPDeviceID" (permanent hardware address in upper-case
// hex without separators; null when unreadable), "PhysicalAdapter" ("TRUE").
class WmiObject {
 public:
  void set(std::u16string name, std::optional<std::u16string> value);
  // No value for a null property and for a property the class does not have.
  std::optional<std::u16string> get(std::u16string_view name) const;

 private:
  std::map<std::u16string, std::optional<std::u16string>, std::less<>> m_properties;
};

// S_OK with the objects in order, or WBEM_E_INVALID_NAMESPACE / WBEM_E_INVALID_CLASS /
// WBEM_E_INVALID_QUERY. Namespace and keywords compare without regard to case, as WMI does.
HRESULT ExecQuery(std::u16string_view nameSpace, std::u16string_view query, std::vector<WmiObject>& results);

}  // namespace winport::wmi
