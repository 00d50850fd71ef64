/*
 * Loads a tip definition. The JSON configuration names an XML file and a child of its tips root.
 * That child's wndData element fills the window fields through readWndData, and its viewData
 * elements become the view changes. The range checks in geometryAttribute and fractionAttribute
 * set a refusal flag that load checks after readWndData, so a single bad number fails the whole
 * load. modify later edits or extends the view changes.
 */
#include "PanekitTipsWndDataBase.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kernel/TextConversion.h"
#include "user/Window.h"
#include "vpcommon/VPJsonObject.h"
#include "vpbase/Logging.h"
#include "vpcommon/VPXmlDocument.h"

std::u16string TextAttribute(const vp::VPXmlElement& element, const char* name) {
  std::string value;
  // A missing attribute gives an empty text, so callers cannot tell an absent attribute from an
  // empty one.
  return element.attribute(name, &value) ? winport::Utf8ToUtf16(value) : std::u16string();
}

bool PanekitTipsWndDataBase::load(const WCHAR* config) {
  if (config == nullptr || config[0] == 0) return false;
  vp::VPJsonObject object;
  if (!object.jsonParse(winport::Utf16ToUtf8(config))) return false;
  std::string file;
  std::string node;
  object.root().get("file").asString(&file);
  object.root().get("node").asString(&node);
  // Both keys must be present as non-empty strings; a configuration that lacks either returns
  // false.
  if (file.empty() || node.empty()) return false;
  // Definitions name their files as Windows wrote them.
  std::replace(file.begin(), file.end(), '\\', '/');
  vp::VPXmlDocument document;
  if (!document.loadFile(file)) return false;
  const vp::VPXmlElement root = document.rootElement();
  if (root.name() != "tips") return false;
  const vp::VPXmlElement tip = root.firstChildElement(node.c_str());
  if (!tip.isValid()) return false;
  // m_file is set before readWndData so that range errors can name the file in the log.
  m_file = file;
  readWndData(tip.firstChildElement("wndData"));
  // Reading does not stop at the first refusal; the flag is checked only after all window data is
  // read, so each bad number is logged.
  if (m_refused) return false;
  const vp::VPXmlElement changes = tip.firstChildElement("viewData");
  // viewData is optional; readViewData starts at it and also takes each later sibling element.
  if (changes.isValid()) readViewData(changes);
  return true;
}

void PanekitTipsWndDataBase::readWndData(const vp::VPXmlElement& element) {
  // A zero or absent style keeps the default (0 and WS_EX_LAYERED), so a definition cannot clear
  // WS_EX_LAYERED by writing 0.
  if (const int style = element.intAttribute("wndStyle")) wndStyle = static_cast<DWORD>(style);
  if (const int exStyle = element.intAttribute("wndExStyle")) wndExStyle = static_cast<DWORD>(exStyle);
  tipWidth = geometryAttribute(element, "tipWidth");
  tipHeight = geometryAttribute(element, "tipHeight");
  timer = element.intAttribute("timer");
  marginLeft = geometryAttribute(element, "marginLeft");
  marginTop = geometryAttribute(element, "marginTop");
  marginRight = geometryAttribute(element, "marginRight");
  marginBottom = geometryAttribute(element, "marginBottom");
}

int PanekitTipsWndDataBase::geometryAttribute(const vp::VPXmlElement& element, const char* name) {
  // Checked as written: read as a 32-bit word, 4294967295 would pass as -1.
  const std::int64_t value = element.wholeNumberAttribute(name).value_or(0);
  // With tipWidth written as 40000 the check fails: the written text is logged, the load is
  // refused and 0 is stored. A value of -32767 passes.
  if (value >= -kLargestTipGeometry && value <= kLargestTipGeometry) return static_cast<int>(value);
  std::string written;
  element.attribute(name, &written);
  LOG(ERROR) << "tip definition " << m_file << ": " << name << " " << written << " lies outside "
             << -kLargestTipGeometry << ".." << kLargestTipGeometry << "; the tip is not made";
  m_refused = true;
  return 0;
}

double PanekitTipsWndDataBase::fractionAttribute(const vp::VPXmlElement& element, const char* name) {
  const double value = element.doubleAttribute(name);
  if (value >= kLowestFocusFraction && value <= kHighestFocusFraction) return value;
  LOG(ERROR) << "tip definition " << m_file << ": " << name << " " << value << " lies outside "
             << kLowestFocusFraction << ".." << kHighestFocusFraction << "; the tip is not made";
  m_refused = true;
  return 0.0;
}

void PanekitTipsWndDataBase::readViewData(const vp::VPXmlElement& first) {
  for (vp::VPXmlElement element = first; element.isValid(); element = element.nextSiblingElement()) {
    viewChanges.push_back(PanekitTipViewData {TextAttribute(element, "viewTag"), TextAttribute(element, "attribute"),
                                              TextAttribute(element, "value")});
  }
}

bool PanekitTipsWndDataBase::modify(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value) {
  if (viewTag == nullptr || viewTag[0] == 0 || attribute == nullptr || attribute[0] == 0 || value == nullptr ||
      value[0] == 0) {
    return false;
  }
  for (PanekitTipViewData& change : viewChanges) {
    // Matching compares exact text and stops at the first match, so a later duplicate read from
    // viewData keeps its own value.
    if (change.viewTag == viewTag && change.attribute == attribute) {
      change.value = value;
      return true;
    }
  }
  viewChanges.push_back(PanekitTipViewData {viewTag, attribute, value});
  return true;
}
