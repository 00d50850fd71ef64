#include "uiforge/KSXmlDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(KSXmlDocumentTest, FindsElementsByPathFromTheRoot) {
  KSXmlDocument doc;
  ASSERT_TRUE(doc.loadFromString(QByteArray("<xmltoc><toc><version>3</version><scripts><a>one.js</a><!-- c --><b>two.js</b></scripts>"
                                            "<name>\xe4\xbd\xa0</name></toc></xmltoc>")));
  EXPECT_FALSE(doc.isNull());
  EXPECT_TRUE(doc.hasElement(QStringLiteral("xmltoc/toc/version")));
  EXPECT_EQ(doc.elementText(QStringLiteral("xmltoc/toc/version")), QStringLiteral("3"));
  EXPECT_EQ(doc.childTexts(QStringLiteral("xmltoc/toc/scripts")), (QStringList {QStringLiteral("one.js"), QStringLiteral("two.js")}));
  EXPECT_EQ(doc.elementText(QStringLiteral("xmltoc/toc/name")), QString::fromUtf8("\xe4\xbd\xa0"));
  EXPECT_FALSE(doc.hasElement(QStringLiteral("toc/version")));
  EXPECT_TRUE(doc.elementText(QStringLiteral("xmltoc/none")).isEmpty());
  EXPECT_TRUE(doc.childTexts(QStringLiteral("xmltoc/none")).isEmpty());
}

TEST(KSXmlDocumentTest, BrokenTextDoesNotLoad) {
  KSXmlDocument doc;
  EXPECT_FALSE(doc.loadFromString(QByteArray("<xmltoc><toc></xmltoc>")));
  EXPECT_TRUE(doc.isNull());
  EXPECT_FALSE(doc.loadFromString(QByteArray()));
  EXPECT_FALSE(doc.hasElement(QStringLiteral("xmltoc")));
}

}  // namespace
