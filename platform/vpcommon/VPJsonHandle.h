#pragma once
// A read-only view of one value inside a parsed JSON object; valid while the object lives. Looking up
// a missing key or index gives an invalid handle, and every read of an invalid handle fails.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vp {

class VPJsonHandle {
 public:
  VPJsonHandle() = default;
  explicit VPJsonHandle(const nlohmann::ordered_json* value) : m_value(value) {}

  bool isValid() const { return m_value != nullptr; }
  VPJsonHandle get(const char* key) const;
  // Elements of an array; 0 for anything else.
  std::size_t size() const;
  VPJsonHandle at(std::size_t index) const;

  // False unless the value has that type (an integer fits the C type).
  bool asInt(int* value) const;
  bool asUInt(unsigned* value) const;
  bool asString(std::string* value) const;

 private:
  const nlohmann::ordered_json* m_value { nullptr };
};

}  // namespace vp
