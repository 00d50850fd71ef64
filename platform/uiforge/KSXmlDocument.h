#pragma once
// An XML document read from text, with look-ups by element path from the root element
// ("xmltoc/toc/version" names the element version inside toc inside the root xmltoc).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// One element with its attributes (in document order), its own text and its child elements.
struct KSXmlElement {
  QString name;
  std::vector<std::pair<QString, QString>> attributes;
  QString text;
  std::vector<KSXmlElement> children;

  bool hasAttribute(const QString& attributeName) const;
  QString attribute(const QString& attributeName) const;  // empty when absent
};

class KSXmlDocument {
 public:
  KSXmlDocument();
  ~KSXmlDocument();
  KSXmlDocument(const KSXmlDocument&) = delete;
  KSXmlDocument& operator=(const KSXmlDocument&) = delete;

  bool loadFromString(const QByteArray& utf8);
  bool loadFromString(const QString& text) { return loadFromString(text.toUtf8()); }
  bool isNull() const;

  bool hasElement(const QString& path) const;
  QString elementText(const QString& path) const;     // empty when there is no such element
  QStringList childTexts(const QString& path) const;  // text of each child element, in order
  KSXmlElement rootElement() const;                    // an empty element when nothing is loaded

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
