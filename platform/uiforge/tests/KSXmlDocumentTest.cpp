/*
 * Checks KSXmlDocument through its public calls. It loads XML from bytes, looks up elements by
 * slash-separated paths that begin with the root element's own name, and reads their text and
 * child texts. It also checks the element tree, with attributes, that rootElement returns. Each
 * test builds its own document, so no state passes between them.
 */
#include "uiforge/KSXmlDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(KSXmlDocumentTest, FindsElementsByPathFromTheRoot) {
  KSXmlDocument doc;
  // The name element holds a UTF-8 byte sequence, and the check below compares it with fromUtf8 of
  // the same bytes, so the loader has to decode its input as UTF-8.
  ASSERT_TRUE(doc.loadFromString(QByteArray("<xmltoc><toc><version>3</version><scripts><a>one.js</a><!-- c --><b>two.js</b></scripts>"
                                            "<name>\xe4\xbd\xa0</name></toc></xmltoc>")));
  EXPECT_FALSE(doc.isNull());
  EXPECT_TRUE(doc.hasElement(QStringLiteral("xmltoc/toc/version")));
  EXPECT_EQ(doc.elementText(QStringLiteral("xmltoc/toc/version")), QStringLiteral("3"));
  // childTexts gives the texts of element children in document order, and the comment node between
  // them adds no entry.
  EXPECT_EQ(doc.childTexts(QStringLiteral("xmltoc/toc/scripts")), (QStringList {QStringLiteral("one.js"), QStringLiteral("two.js")}));
  EXPECT_EQ(doc.elementText(QStringLiteral("xmltoc/toc/name")), QString::fromUtf8("\xe4\xbd\xa0"));
  // A path must start with the root's name, so without "xmltoc" the lookup misses.
  EXPECT_FALSE(doc.hasElement(QStringLiteral("toc/version")));
  EXPECT_TRUE(doc.elementText(QStringLiteral("xmltoc/none")).isEmpty());
  EXPECT_TRUE(doc.childTexts(QStringLiteral("xmltoc/none")).isEmpty());
}

TEST(KSXmlDocumentTest, BrokenTextDoesNotLoad) {
  KSXmlDocument doc;
  // The toc element is never closed, so the load fails and the document stays null.
  EXPECT_FALSE(doc.loadFromString(QByteArray("<xmltoc><toc></xmltoc>")));
  EXPECT_TRUE(doc.isNull());
  EXPECT_FALSE(doc.loadFromString(QByteArray()));
  EXPECT_FALSE(doc.hasElement(QStringLiteral("xmltoc")));
  // After failed loads, rootElement gives an element with an empty name rather than failing.
  EXPECT_TRUE(doc.rootElement().name.isEmpty());
}

TEST(KSXmlDocumentTest, RootElementCarriesAttributesAndChildrenInOrder) {
  KSXmlDocument doc;
  ASSERT_TRUE(doc.loadFromString(QByteArray("<window name=\"w\" width=\"40\"><!-- note --><a x=\"1\">t</a>"
                                            "<b/><a x=\"\xe4\xbd\xa0\"/></window>")));
  const KSXmlElement root = doc.rootElement();
  EXPECT_EQ(root.name, QStringLiteral("window"));
  EXPECT_EQ(root.attribute(QStringLiteral("width")), QStringLiteral("40"));
  EXPECT_FALSE(root.hasAttribute(QStringLiteral("height")));
  EXPECT_TRUE(root.attribute(QStringLiteral("height")).isEmpty());
  // The comment node is not counted, while the empty b and the self-closing a are, which gives 3
  // children.
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].name, QStringLiteral("a"));
  EXPECT_EQ(root.children[0].text, QStringLiteral("t"));
  EXPECT_EQ(root.children[1].name, QStringLiteral("b"));
  EXPECT_EQ(root.children[2].attribute(QStringLiteral("x")), QString::fromUtf8("\xe4\xbd\xa0"));
}

}  // namespace
