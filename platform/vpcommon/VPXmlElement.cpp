#include "vpcommon/VPXmlElement.h"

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

bool VPXmlElement::attribute(const char* name, std::string* value) const {
  pugi::xml_attribute found = m_node.attribute(name);
  if (found.empty()) return false;
  if (value != nullptr) *value = found.value();
  return true;
}

}  // namespace vp
