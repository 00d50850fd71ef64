#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/TempHome.h"
#include "vpcommon/VPXmlDocument.h"

using vp::VPXmlDocument;
using vp::VPXmlElement;

namespace {

std::string WriteFile(const ks_testing::TempHome& home, const char* name, const std::string& text) {
  std::string path = (home.path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(VPXmlDocument, WalksElementsByNameAndReadsAttributes) {
  ks_testing::TempHome home;
  std::string path = WriteFile(home, "a.xml",
                               "<root version=\"2\"><Other/><Plugin uuid=\"a\"><Module file=\"\"/></Plugin>"
                               "<!-- note --><Plugin uuid=\"b\"/></root>");
  VPXmlDocument document;
  ASSERT_TRUE(document.loadFile(path));
  ASSERT_TRUE(document.isValid());
  VPXmlElement root = document.rootElement();
  EXPECT_EQ(root.name(), "root");
  std::string value;
  ASSERT_TRUE(root.attribute("version", &value));
  EXPECT_EQ(value, "2");
  EXPECT_FALSE(root.attribute("Version", &value));  // names are case-sensitive

  VPXmlElement first = root.firstChildElement("Plugin");
  ASSERT_TRUE(first.isValid());
  ASSERT_TRUE(first.attribute("uuid", &value));
  EXPECT_EQ(value, "a");
  VPXmlElement module = first.firstChildElement("Module");
  ASSERT_TRUE(module.attribute("file", &value));  // present though empty
  EXPECT_EQ(value, "");
  VPXmlElement second = first.nextSiblingElement("Plugin");
  ASSERT_TRUE(second.attribute("uuid", &value));
  EXPECT_EQ(value, "b");
  EXPECT_FALSE(second.nextSiblingElement("Plugin").isValid());
  EXPECT_FALSE(second.firstChildElement("Module").isValid());
  EXPECT_FALSE(second.firstChildElement("Module").attribute("file", &value));
}

TEST(VPXmlDocument, MissingOrMalformedFilesDoNotLoad) {
  ks_testing::TempHome home;
  const std::string cases[] = {
      (home.path() / "absent.xml").string(),
      WriteFile(home, "broken.xml", "<root><Plugin></root>"),
      WriteFile(home, "empty.xml", ""),
  };
  for (const std::string& path : cases) {
    VPXmlDocument document;
    EXPECT_FALSE(document.loadFile(path)) << path;
    EXPECT_FALSE(document.isValid()) << path;
    EXPECT_FALSE(document.rootElement().isValid()) << path;
  }
}
