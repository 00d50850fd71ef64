/*
 * Owns a pugixml document and a flag for the last load; isValid needs both the flag and a root
 * element.
 */
#include "vpcommon/VPXmlDocument.h"

namespace vp {

VPXmlDocument::VPXmlDocument() : m_document(std::make_unique<pugi::xml_document>()) {}

VPXmlDocument::~VPXmlDocument() = default;

bool VPXmlDocument::loadFile(const std::string& path) {
  m_document->reset();
  m_loaded = static_cast<bool>(m_document->load_file(path.c_str()));
  // The tree is cleared after a failed load so that nothing from it stays reachable through
  // rootElement.
  if (!m_loaded) m_document->reset();
  return m_loaded;
}

bool VPXmlDocument::isValid() const { return m_loaded && rootElement().isValid(); }

VPXmlElement VPXmlDocument::rootElement() const { return VPXmlElement(m_document->document_element()); }

}  // namespace vp
