#pragma once
// A JSON object built key by key (keys keep the order they were added in) or parsed from text, and
// written out through an 8-bit string sink.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stringarg/IVPStringArgA.h"
#include "vpcommon/VPJsonHandle.h"

namespace vp {

class VPJsonObject {
 public:
  VPJsonObject();

  // False when the text is not JSON or not an object; the object is then empty.
  bool jsonParse(const std::string& text);
  // Writes the compact text; false when the sink refuses it.
  bool jsonWrite(IVPStringArgA* text) const;

  void setInt(const char* key, int value);
  void setUInt(const char* key, unsigned value);
  void setString(const char* key, const std::string& value);
  void setStringArray(const char* key, const std::vector<std::string>& values);

  VPJsonHandle root() const { return VPJsonHandle(&m_value); }

 private:
  nlohmann::ordered_json m_value;
};

}  // namespace vp
