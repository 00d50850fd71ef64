/*
 * Implements VPJsonHandle lookups and reads. get and at return handles that point into the parsed
 * tree, or an empty handle when the key or index is missing. The as* reads check the JSON type and
 * the C range before writing their output, and leave it untouched when they fail.
 */
#include "vpcommon/VPJsonHandle.h"

#include <limits>

namespace vp {

VPJsonHandle VPJsonHandle::get(const char* key) const {
  // An invalid handle, a value that is not an object, or a null key all give an invalid handle.
  if (m_value == nullptr || !m_value->is_object() || key == nullptr) return VPJsonHandle();
  auto found = m_value->find(key);
  // The handle points at the stored value, so it stays usable only while the object that owns the
  // tree is alive.
  return found == m_value->end() ? VPJsonHandle() : VPJsonHandle(&*found);
}

std::size_t VPJsonHandle::size() const {
  return m_value != nullptr && m_value->is_array() ? m_value->size() : 0;
}

VPJsonHandle VPJsonHandle::at(std::size_t index) const {
  // size() is 0 for invalid handles and for values that are not arrays, so this check covers them
  // too.
  if (index >= size()) return VPJsonHandle();
  return VPJsonHandle(&(*m_value)[index]);
}

bool VPJsonHandle::asInt(int* value) const {
  if (m_value == nullptr) return false;
  if (m_value->is_number_unsigned()) {
    auto number = m_value->get<std::uint64_t>();
    // An unsigned number is checked only against INT_MAX; 3000000000 fails.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    *value = static_cast<int>(number);
    return true;
  }
  if (!m_value->is_number_integer()) return false;
  auto number = m_value->get<std::int64_t>();
  // A signed number must lie within the int range; -2147483649 fails.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(number);
  return true;
}

bool VPJsonHandle::asUInt(unsigned* value) const {
  if (m_value == nullptr || !m_value->is_number_integer()) return false;
  // A negative signed number is rejected before it could be read as a huge unsigned value.
  if (!m_value->is_number_unsigned() && m_value->get<std::int64_t>() < 0) return false;
  auto number = m_value->get<std::uint64_t>();
  // Anything above UINT_MAX, such as 4294967296, fails.
  if (number > std::numeric_limits<unsigned>::max()) return false;
  *value = static_cast<unsigned>(number);
  return true;
}

bool VPJsonHandle::asString(std::string* value) const {
  if (m_value == nullptr || !m_value->is_string()) return false;
  *value = m_value->get<std::string>();
  return true;
}

}  // namespace vp
