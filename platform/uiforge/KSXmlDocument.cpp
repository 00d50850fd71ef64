/*
 * Parses UTF-8 text with pugixml into a document kept behind the private Data, so callers never
 * see pugixml types. Path look-ups walk child elements by name from the document node, so the
 * first part of a path names the root element itself. rootElement copies the whole tree into plain
 * KSXmlElement values. Each accessor answers empty, or false, while no load has succeeded.
 */
#include "uiforge/KSXmlDocument.h"

#include <pugixml.hpp>

namespace {

// Copies the node and its element children recursively; comments, processing instructions and
// other non-element children are dropped. The text is pugixml's child_value, the first text or
// CDATA child only, so in "<a>x<b/>y</a>" the text of a is "x".
KSXmlElement elementOf(const pugi::xml_node& node) {
  KSXmlElement element;
  element.name = QString::fromUtf8(node.name());
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    element.attributes.emplace_back(QString::fromUtf8(attribute.name()), QString::fromUtf8(attribute.value()));
  }
  element.text = QString::fromUtf8(node.child_value());
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) element.children.push_back(elementOf(child));
  }
  return element;
}

}  // namespace

// Linear search in document order; the first attribute with that name wins.
bool KSXmlElement::hasAttribute(const QString& attributeName) const {
  for (const auto& attribute : attributes) {
    if (attribute.first == attributeName) return true;
  }
  return false;
}

QString KSXmlElement::attribute(const QString& attributeName) const {
  for (const auto& attribute : attributes) {
    if (attribute.first == attributeName) return attribute.second;
  }
  return {};
}

struct KSXmlDocument::Data {
  pugi::xml_document document;
  bool loaded { false };

  // Starts from the document node, not the root element; empty parts are skipped, so "a//b" equals
  // "a/b" and an empty path yields the document node. A missing part leaves a null node, whose
  // text is empty and which has no children.
  pugi::xml_node find(const QString& path) const {
    pugi::xml_node node = document;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      node = node.child(part.toUtf8().constData());
      if (!node) break;
    }
    return node;
  }
};

KSXmlDocument::KSXmlDocument() : m_data(std::make_unique<Data>()) {}

KSXmlDocument::~KSXmlDocument() = default;

bool KSXmlDocument::loadFromString(const QByteArray& utf8) {
  const pugi::xml_parse_result result =
      m_data->document.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default,
                                   pugi::encoding_utf8);
  // A load counts only when the parse succeeds and yields a root element; a failed load also
  // clears an earlier success.
  m_data->loaded = result && m_data->document.document_element();
  return m_data->loaded;
}

bool KSXmlDocument::isNull() const { return !m_data->loaded; }

bool KSXmlDocument::hasElement(const QString& path) const { return m_data->loaded && m_data->find(path); }

QString KSXmlDocument::elementText(const QString& path) const {
  if (!m_data->loaded) return {};
  return QString::fromUtf8(m_data->find(path).child_value());
}

QStringList KSXmlDocument::childTexts(const QString& path) const {
  QStringList texts;
  if (!m_data->loaded) return texts;
  for (pugi::xml_node child : m_data->find(path).children()) {
    if (child.type() == pugi::node_element) texts << QString::fromUtf8(child.child_value());
  }
  return texts;
}

KSXmlElement KSXmlDocument::rootElement() const {
  if (!m_data->loaded) return {};
  return elementOf(m_data->document.document_element());
}
