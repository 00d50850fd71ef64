#pragma once
// One element of a loaded XML document; a light handle that is valid while its document lives.

#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace vp {

class VPXmlElement {
 public:
  VPXmlElement() = default;
  explicit VPXmlElement(pugi::xml_node node);

  // False for the empty handle that a failed look-up returns.
  bool isValid() const;
  std::string name() const;
  // The first child element of that name, or an invalid element.
  VPXmlElement firstChildElement(const char* name) const;
  // The next sibling element after this one with that name, or an invalid element.
  VPXmlElement nextSiblingElement(const char* name) const;
  // The next sibling element of any name, or an invalid element.
  VPXmlElement nextSiblingElement() const;
  // False when the attribute is absent (an empty attribute is present).
  bool attribute(const char* name, std::string* value) const;
  // A whole number, decimal or hexadecimal after "0x", with an optional sign; values up to
  // 0xFFFFFFFF wrap into an int as 32-bit words do. 0 when absent, malformed or out of that range.
  int intAttribute(const char* name) const;
  // The same whole number as written, neither wrapped nor cut: for a range check that must see
  // 4294967295 as itself. Magnitudes beyond 64 bits saturate. Empty when absent or malformed.
  std::optional<std::int64_t> wholeNumberAttribute(const char* name) const;
  // A number in the C locale's form; 0.0 when absent or malformed.
  double doubleAttribute(const char* name) const;

 private:
  pugi::xml_node m_node;
};

}  // namespace vp
