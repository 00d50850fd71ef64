/*
 * Owns an ordered JSON object that always stays an object. jsonParse replaces it and falls back to
 * an empty object when parsing fails. The setters add or overwrite keys, which keep their
 * insertion order. jsonWrite dumps the object as compact text into the caller's string argument.
 */
#include "vpcommon/VPJsonObject.h"

namespace vp {

VPJsonObject::VPJsonObject() : m_value(nlohmann::ordered_json::object()) {}

bool VPJsonObject::jsonParse(const std::string& text) {
  // With exceptions turned off, bad text gives a discarded value instead of throwing.
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    // A failed parse also drops whatever the object held before.
    m_value = nlohmann::ordered_json::object();
    return false;
  }
  m_value = std::move(parsed);
  return true;
}

bool VPJsonObject::jsonWrite(IVPStringArgA* text) const {
  if (text == nullptr) return false;
  // Text that is not valid UTF-8 is written with U+FFFD rather than failing the whole object.
  std::string written = m_value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // The assign result must be 1 for the write to count as successful.
  return text->assign(written.c_str(), static_cast<int>(written.size())) == 1;
}

// operator[] adds the key, or overwrites its value while the key keeps its place.
void VPJsonObject::setInt(const char* key, int value) { m_value[key] = value; }

void VPJsonObject::setUInt(const char* key, unsigned value) { m_value[key] = value; }

void VPJsonObject::setString(const char* key, const std::string& value) { m_value[key] = value; }

void VPJsonObject::setStringArray(const char* key, const std::vector<std::string>& values) {
  m_value[key] = values;
}

}  // namespace vp
