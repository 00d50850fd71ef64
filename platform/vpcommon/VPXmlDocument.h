#pragma once
// An XML document loaded from a file (the description and definition files of the hosts).

#include <memory>
#include <string>

#include "vpcommon/VPXmlElement.h"

namespace vp {

class VPXmlDocument {
 public:
  VPXmlDocument();
  ~VPXmlDocument();
  VPXmlDocument(const VPXmlDocument&) = delete;
  VPXmlDocument& operator=(const VPXmlDocument&) = delete;

  // False for a missing, unreadable or malformed file; the document is then empty.
  bool loadFile(const std::string& path);
  bool isValid() const;
  // The document's root element, or an invalid element for an empty document.
  VPXmlElement rootElement() const;

 private:
  std::unique_ptr<pugi::xml_document> m_document;
  bool m_loaded { false };
};

}  // namespace vp
