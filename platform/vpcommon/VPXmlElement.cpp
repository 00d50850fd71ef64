#include "vpcommon/VPXmlElement.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace vp {

VPXmlElement::VPXmlElement(pugi::xml_node node) : m_node(node.type() == pugi::node_element ? node : pugi::xml_node()) {}

bool VPXmlElement::isValid() const { return !m_node.empty(); }

std::string VPXmlElement::name() const { return m_node.name(); }

VPXmlElement VPXmlElement::firstChildElement(const char* name) const {
  return VPXmlElement(m_node.child(name));
}

VPXmlElement VPXmlElement::nextSiblingElement(const char* name) const {
  return VPXmlElement(m_node.next_sibling(name));
}

VPXmlElement VPXmlElement::nextSiblingElement() const {
  // pugixml's next_sibling(name) must not be given a null name: walk the siblings instead.
  pugi::xml_node node = m_node.next_sibling();
  while (!node.empty() && node.type() != pugi::node_element) node = node.next_sibling();
  return VPXmlElement(node);
}

int VPXmlElement::intAttribute(const char* name) const {
  const char* text = m_node.attribute(name).value();
  const char* end = text + std::strlen(text);
  const bool negative = *text == '-';
  if (negative || *text == '+') ++text;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  std::uint64_t magnitude = 0;
  const std::from_chars_result read = std::from_chars(text, end, magnitude, base);
  if (read.ec != std::errc() || read.ptr != end || magnitude > 0xFFFFFFFFull) return 0;
  const std::uint32_t word = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
  return static_cast<int>(word);
}

double VPXmlElement::doubleAttribute(const char* name) const {
  const char* text = m_node.attribute(name).value();
  const char* end = text + std::strlen(text);
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text, end, value);
  return read.ec == std::errc() && read.ptr == end ? value : 0.0;
}

bool VPXmlElement::attribute(const char* name, std::string* value) const {
  pugi::xml_attribute found = m_node.attribute(name);
  if (found.empty()) return false;
  if (value != nullptr) *value = found.value();
  return true;
}

}  // namespace vp
