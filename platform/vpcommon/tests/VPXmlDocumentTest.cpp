/*
 * Tests VPXmlDocument and VPXmlElement on small files written into a temporary home. The cases
 * cover walking elements by name, skipping nodes that are not elements, and refusing bad files.
 * They also read attributes as strings, ints, whole numbers and doubles. The number cases show
 * where the 32-bit reader wraps or gives 0 while the 64-bit reader keeps the value as written.
 */
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/TempHome.h"
#include "vpcommon/VPXmlDocument.h"

using vp::VPXmlDocument;
using vp::VPXmlElement;

namespace {

std::string WriteFile(const ks_testing::TempHome& home, const char* name, const std::string& text) {
  std::string path = (home.path() / name).string();
  // Binary mode keeps the bytes on disk exactly as given.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(VPXmlDocument, WalksElementsByNameAndReadsAttributes) {
  ks_testing::TempHome home;
  // An Other element and a comment sit among the Plugin elements, so the look-ups by name must
  // skip them.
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
  // The named sibling search passes over the comment between the two Plugin elements.
  VPXmlElement second = first.nextSiblingElement("Plugin");
  ASSERT_TRUE(second.attribute("uuid", &value));
  EXPECT_EQ(value, "b");
  EXPECT_FALSE(second.nextSiblingElement("Plugin").isValid());
  // Plugin b has no children, so the look-up gives an invalid element, and asking that element for
  // an attribute simply returns false.
  EXPECT_FALSE(second.firstChildElement("Module").isValid());
  EXPECT_FALSE(second.firstChildElement("Module").attribute("file", &value));
}

TEST(VPXmlDocument, MissingOrMalformedFilesDoNotLoad) {
  ks_testing::TempHome home;
  // A missing file, an unclosed element and an empty file each fail to load.
  const std::string cases[] = {
      (home.path() / "absent.xml").string(),
      WriteFile(home, "broken.xml", "<root><Plugin></root>"),
      WriteFile(home, "empty.xml", ""),
  };
  for (const std::string& path : cases) {
    VPXmlDocument document;
    EXPECT_FALSE(document.loadFile(path)) << path;
    EXPECT_FALSE(document.isValid()) << path;
    // A failed load also leaves no root element behind.
    EXPECT_FALSE(document.rootElement().isValid()) << path;
  }
}

TEST(VPXmlDocument, NextSiblingsOfAnyNameSkipCommentsAndText) {
  ks_testing::TempHome home;
  VPXmlDocument document;
  // The text and the comment between a and b are not elements, so the walk leaves them out.
  ASSERT_TRUE(document.loadFile(WriteFile(home, "s.xml", "<r><a/>text<!-- c --><b/><c/></r>")));
  VPXmlElement element = document.rootElement().firstChildElement("a");
  std::string names;
  for (; element.isValid(); element = element.nextSiblingElement()) names += element.name();
  EXPECT_EQ(names, "abc");
  // A default handle has no siblings.
  EXPECT_FALSE(VPXmlElement().nextSiblingElement().isValid());
}

TEST(VPXmlDocument, NumbersReadFromAttributesAreZeroWhenAbsentOrMalformed) {
  ks_testing::TempHome home;
  VPXmlDocument document;
  ASSERT_TRUE(document.loadFile(WriteFile(home, "n.xml",
                                          "<r dec=\"42\" neg=\"-7\" hex=\"0x80000\" big=\"0x80000000\" word=\"0xFFFFFFFF\""
                                          " over=\"0x100000000\" bad=\"12px\" empty=\"\" half=\"0.5\" exp=\"1e-2\""
                                          " comma=\"0,5\"/>")));
  const VPXmlElement root = document.rootElement();
  struct IntCase {
    const char* name;
    int value;
  };
  // 0x80000000 and 0xFFFFFFFF wrap into negative ints, 0x100000000 is beyond 32 bits and gives 0,
  // and 12px, an empty value and an absent attribute give 0 too.
  for (const IntCase& c : {IntCase {"dec", 42}, IntCase {"neg", -7}, IntCase {"hex", 0x80000},
                           IntCase {"big", static_cast<int>(0x80000000u)}, IntCase {"word", -1}, IntCase {"over", 0},
                           IntCase {"bad", 0}, IntCase {"empty", 0}, IntCase {"absent", 0}}) {
    EXPECT_EQ(root.intAttribute(c.name), c.value) << c.name;
  }
  EXPECT_EQ(root.doubleAttribute("half"), 0.5);
  // The exponent form is accepted.
  EXPECT_EQ(root.doubleAttribute("exp"), 0.01);
  EXPECT_EQ(root.doubleAttribute("dec"), 42.0);
  // The comma is no decimal point here, so the text fails the end check and gives 0.0.
  EXPECT_EQ(root.doubleAttribute("comma"), 0.0) << "the C locale's point only";
  EXPECT_EQ(root.doubleAttribute("absent"), 0.0);
}

TEST(VPXmlDocument, WholeNumbersReadAsWrittenNeitherWrappedNorCut) {
  ks_testing::TempHome home;
  VPXmlDocument document;
  ASSERT_TRUE(document.loadFile(WriteFile(home, "w.xml",
                                          "<r word=\"4294967295\" hexword=\"0xFFFFFFFF\" over=\"4294967296\""
                                          " plus=\"+2147483648\" minus=\"-4294967295\" neghex=\"-0x10\""
                                          " huge=\"99999999999999999999\" neghuge=\"-99999999999999999999\""
                                          " zero=\"-0\" blank=\" 7\" trailing=\"7 \" signs=\"+-7\" bad=\"12px\""
                                          " empty=\"\" bare=\"0x\"/>")));
  const VPXmlElement root = document.rootElement();
  struct Case {
    const char* name;
    std::optional<std::int64_t> value;
  };
  // -0x10 gives -16, and the 20-digit magnitudes saturate to INT64_MAX or INT64_MIN. Leading or
  // trailing spaces, two signs, trailing letters, an empty value and a bare 0x are refused.
  const Case cases[] = {
      {"word", 4294967295}, {"hexword", 4294967295}, {"over", 4294967296}, {"plus", 2147483648},
      {"minus", -4294967295}, {"neghex", -16}, {"huge", INT64_MAX}, {"neghuge", INT64_MIN}, {"zero", 0},
      {"blank", std::nullopt}, {"trailing", std::nullopt}, {"signs", std::nullopt}, {"bad", std::nullopt},
      {"empty", std::nullopt}, {"bare", std::nullopt}, {"absent", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(root.wholeNumberAttribute(c.name), c.value) << c.name;
  // The 32-bit reader of the same texts wraps or gives 0, as before.
  EXPECT_EQ(root.intAttribute("word"), -1);
  // -4294967295 negated in 64 bits and cut to 32 bits leaves 1.
  EXPECT_EQ(root.intAttribute("minus"), 1);
  // huge saturated to UINT64_MAX, which is above 0xFFFFFFFF, so the int reader gives 0.
  EXPECT_EQ(root.intAttribute("huge"), 0);
}
