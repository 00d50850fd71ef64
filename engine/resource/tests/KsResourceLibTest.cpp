#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "resource/KsAssignLib.h"
#include "resource/KsResourceLib.h"
#include "resource/KsResourceMappingDLL.h"
#include "resource/ResourceBundle.h"
#include "support/Utf8.h"
#include "testing/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Copies exactly length() bytes, so embedded zero bytes survive and no terminator is needed.
std::string Text(const KsByteArray& bytes) { return std::string(bytes.data(), bytes.length()); }

// Goes through the singleton, so the result depends on every mapping and alias registered before
// the call.
KsByteArray Load(const std::string& text) {
  return KsResourceLib::instance()->load(KsUrl(KsString(text.c_str())));
}

// Binary mode writes the text unchanged; the temporary stream is flushed and closed at the end of
// the statement, so the file is complete before the next line reads it.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A mapping of its own, to see which one the library asks.
class GreetingMapping : public KsResourceMapping {
 public:
  // The record is built once, on first call, and the same pointer is returned afterwards; tests
  // compare records by pointer. Its parent record marks the class as a mapping, and the lambda is
  // how an instance can be made from the record alone.
  static const ClassRecord* staticClassRecord() {
    static const ClassRecord* record = new ClassRecord(
        "GreetingMapping", ksTypeId("TGRM"), [] { return static_cast<KsRttiObject*>(new GreetingMapping()); },
        KsResourceMapping::staticClassRecord(), sizeof(GreetingMapping));
    return record;
  }
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
  KsByteArray load(const KsUrl& url) const override {
    const KsString text = KsString(u"hello ") + url.host();
    const std::string utf8 = engine_testing::Utf8(text);
    return KsByteArray(utf8.data(), static_cast<int>(utf8.size()));
  }
};

// A mapping class that cannot be made from its record.
class UnmadeMapping : public KsResourceMapping {
 public:
  // The record has a null factory, so nothing can build an instance from it; addMapping must
  // refuse it.
  static const ClassRecord* staticClassRecord() {
    static const ClassRecord* record = new ClassRecord("UnmadeMapping", ksTypeId("TUNM"), nullptr,
                                                       KsResourceMapping::staticClassRecord(), sizeof(UnmadeMapping));
    return record;
  }
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

class KsResourceLibTest : public ::testing::Test {
 protected:
  // Clears aliases, so one added by an earlier test, such as b1, cannot change how this test's
  // URLs resolve.
  void SetUp() override { KsAssignLib::instance()->clear(); }
  void TearDown() override { KsAssignLib::instance()->clear(); }
};

// The dll and file mappings exist without any setup, and an unknown scheme yields nullptr rather
// than a default mapping.
TEST_F(KsResourceLibTest, StandardSchemesHaveTheirMappings) {
  KsResourceLib* library = KsResourceLib::instance();
  ASSERT_NE(library->mapping(u"dll"), nullptr);
  ASSERT_NE(library->mapping(u"file"), nullptr);
  EXPECT_EQ(library->mapping(u"dll")->classRecord(), KsResourceMappingDLL::staticClassRecord());
  EXPECT_EQ(library->mapping(u"nosuch"), nullptr);
}

// A scheme keeps its first mapping: adding again is refused for the same class and for another
// class alike, and the instance pointer is unchanged.
TEST_F(KsResourceLibTest, SecondMappingForASchemeIsRefused) {
  KsResourceLib* library = KsResourceLib::instance();
  KsResourceMapping* first = library->mapping(u"dll");
  EXPECT_FALSE(library->addMapping(u"dll", KsResourceMappingDLL::staticClassRecord()));
  EXPECT_FALSE(library->addMapping(u"dll", GreetingMapping::staticClassRecord()));
  EXPECT_EQ(library->mapping(u"dll"), first);
}

// A null record, a record that is not a mapping and a record with no factory are each refused,
// with nothing registered under their schemes. A makeable mapping subclass is accepted and
// immediately answers loads for its scheme.
TEST_F(KsResourceLibTest, OnlyMakeableMappingClassesAreAdded) {
  KsResourceLib* library = KsResourceLib::instance();
  EXPECT_FALSE(library->addMapping(u"none", nullptr));
  EXPECT_FALSE(library->addMapping(u"alias", KsAssignLib::staticClassRecord()));
  EXPECT_FALSE(library->addMapping(u"unmade", UnmadeMapping::staticClassRecord()));
  EXPECT_EQ(library->mapping(u"none"), nullptr);
  EXPECT_EQ(library->mapping(u"alias"), nullptr);
  EXPECT_EQ(library->mapping(u"unmade"), nullptr);

  EXPECT_TRUE(library->addMapping(u"greet", GreetingMapping::staticClassRecord()));
  EXPECT_EQ(Text(Load("greet://world/x")), "hello world");
}

// An unregistered scheme yields an empty byte array, not an error.
TEST_F(KsResourceLibTest, UnknownSchemeGivesEmptyBytes) {
  const KsByteArray bytes = Load("nosuch://host/a.png");
  EXPECT_TRUE(bytes.isEmpty());
}

// registerResourceBundle cuts the data into consecutive pieces by the sizes given: "AAABB" with 3,
// 0, 2 gives "AAA", nothing, "BB". The zero-length entry is not stored at all, and the dll URL has
// an empty host with the entry name as its path.
TEST_F(KsResourceLibTest, BundleEntriesLoadByNameAndEmptyOnesAreSkipped) {
  const char* names[] = {"bundle1/a.png", "bundle1/empty.png", "bundle1/b.png"};
  const int sizes[] = {3, 0, 2};
  EXPECT_TRUE(registerResourceBundle(3, names, "AAABB", sizes));
  EXPECT_EQ(Text(Load("dll:///bundle1/a.png")), "AAA");
  EXPECT_EQ(Text(Load("dll:///bundle1/b.png")), "BB");
  EXPECT_FALSE(KsResourceLib::instance()->mapping(u"dll")->contains(KsUrl("dll:///bundle1/empty.png")));
  EXPECT_TRUE(Load("dll:///bundle1/missing.png").isEmpty());

  ASSERT_TRUE(KsAssignLib::instance()->addAlias({u"b1", u"dll:///bundle1"}));
  EXPECT_EQ(Text(Load("b1:b.png")), "BB");
}

// Two bundles naming the same entry: the one registered later supplies the bytes. Return values
// are not checked here.
TEST_F(KsResourceLibTest, LaterBundleReplacesAnEntryOfTheSameName) {
  const char* first[] = {"bundle2/a.png"};
  const char* second[] = {"bundle2/a.png"};
  const int firstSizes[] = {3};
  const int secondSizes[] = {2};
  registerResourceBundle(1, first, "old", firstSizes);
  registerResourceBundle(1, second, "ne", secondSizes);
  EXPECT_EQ(Text(Load("dll:///bundle2/a.png")), "ne");
}

// The file is rewritten between loads and the second load sees the new text, so file contents are
// not cached. A path without a scheme loads as a file too. contains() follows the disk: a missing
// file is neither loaded nor contained, and a folder loads as empty.
TEST_F(KsResourceLibTest, FileMappingReadsFilesAfreshEachTime) {
  ks_testing::TempHome home;
  const fs::path path = home.path() / "picture.png";
  WriteFile(path, "first");
  const std::string url = "file:///" + path.string();  // four slashes: the path is absolute
  EXPECT_EQ(Text(Load(url)), "first");
  EXPECT_EQ(Text(Load(path.string())), "first");
  WriteFile(path, "second");
  EXPECT_EQ(Text(Load(url)), "second");

  const KsResourceMapping* files = KsResourceLib::instance()->mapping(u"file");
  EXPECT_TRUE(files->contains(KsUrl(KsString(url.c_str()))));
  EXPECT_TRUE(Load(url + ".missing").isEmpty());
  EXPECT_FALSE(files->contains(KsUrl(KsString((url + ".missing").c_str()))));
  EXPECT_TRUE(Load("file:///" + home.path().string()).isEmpty());  // a folder
}

// Bytes added to the file mapping for a URL win over the file on disk at that same URL.
TEST_F(KsResourceLibTest, FileMappingPrefersStoredBytes) {
  ks_testing::TempHome home;
  const fs::path path = home.path() / "stored.png";
  WriteFile(path, "on disk");
  const KsUrl url(KsString(("file:///" + path.string()).c_str()));
  ASSERT_TRUE(KsResourceLib::instance()->mapping(u"file")->add(url, KsByteArray("stored", 6)));
  EXPECT_EQ(Text(KsResourceLib::instance()->load(url)), "stored");
}

// /proc/self/exe links to the running program on Linux; its file name, prefixed with "bin:", must
// resolve to that program and load non-empty bytes.
TEST_F(KsResourceLibTest, ProgramFolderAliasFindsTheProgram) {
  const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(KsResourceLib::instance()->mapping(u"file")->contains(KsUrl(KsString(("bin:" + program).c_str()))));
  EXPECT_FALSE(Load("bin:" + program).isEmpty());
}

// One expected theme image: its entry name and its size in pixels.
struct ThemeImage {
  const char* name;
  int width;
  int height;
};

class ThemeBundleTest : public KsResourceLibTest, public ::testing::WithParamInterface<ThemeImage> {};

// Reads four bytes as a big-endian integer, the byte order PNG uses. The cast to unsigned char
// stops bytes of 0x80 and above from being sign-extended: bytes 00 00 00 3C give 60.
uint32_t BigEndian32(const KsByteArray& bytes, int at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return (uint32_t {p[0]} << 24) | (uint32_t {p[1]} << 16) | (uint32_t {p[2]} << 8) | p[3];
}

// The image header is the first chunk after the 8-byte signature, with a 4-byte length, the 4-byte
// type at 12, width at 16, height at 20 and colour type at 25. Signature, length, type, 13 data
// bytes and 4-byte CRC make 33, so every offset read below lies inside the data.
TEST_P(ThemeBundleTest, HoldsAnRgbaPngOfTheListedSize) {
  ASSERT_TRUE(registerThemeBundle());
  const KsByteArray png = Load(std::string("ksgui:") + GetParam().name);
  ASSERT_GE(png.length(), 33);
  EXPECT_EQ(std::string(png.data(), 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(std::string(png.data() + 12, 4), "IHDR");
  EXPECT_EQ(BigEndian32(png, 16), static_cast<uint32_t>(GetParam().width));
  EXPECT_EQ(BigEndian32(png, 20), static_cast<uint32_t>(GetParam().height));
  EXPECT_EQ(png.data()[25], 6);  // colour type: RGB with alpha
}

// Each listed image is loaded from the ksgui: prefix and checked for its stated width and height.
INSTANTIATE_TEST_SUITE_P(
    Images, ThemeBundleTest,
    ::testing::Values(
        ThemeImage {"btn_4word_hover.png", 60, 20}, ThemeImage {"btn_4word_normal.png", 60, 20},
        ThemeImage {"btn_4word_pushed.png", 60, 20}, ThemeImage {"button_disable.png", 15, 22},
        ThemeImage {"button_focus.png", 15, 22}, ThemeImage {"button_hover.png", 15, 22},
        ThemeImage {"button_normal.png", 15, 22}, ThemeImage {"button_pressdown.png", 15, 22},
        ThemeImage {"checkbox_default_disable.png", 15, 15}, ThemeImage {"checkbox_default_hover.png", 16, 16},
        ThemeImage {"checkbox_default_normal.png", 16, 16}, ThemeImage {"checkbox_default_pressdown.png", 16, 16},
        ThemeImage {"checkbox_selected_disable.png", 15, 15}, ThemeImage {"checkbox_selected_hover.png", 16, 16},
        ThemeImage {"checkbox_selected_normal.png", 16, 16}, ThemeImage {"checkbox_selected_pressdown.png", 16, 16},
        ThemeImage {"checkbox_normal.png", 14, 14}, ThemeImage {"checkbox_selected.png", 14, 14},
        ThemeImage {"close_down.png", 44, 22}, ThemeImage {"close_hover.png", 44, 22},
        ThemeImage {"close_normal.png", 44, 22}, ThemeImage {"edit_disable.png", 22, 22},
        ThemeImage {"edit_focus.png", 22, 22}, ThemeImage {"edit_hover.png", 22, 22},
        ThemeImage {"edit_normal.png", 22, 22}, ThemeImage {"edit_pressdown.png", 22, 22},
        ThemeImage {"head.png", 40, 40}, ThemeImage {"icon_background_hover.png", 20, 20},
        ThemeImage {"icon_background_pressdown.png", 20, 20}, ThemeImage {"icon_notice.png", 16, 16},
        ThemeImage {"mask_dialog.png", 225, 225}, ThemeImage {"mask_mainframe.png", 210, 510},
        ThemeImage {"mask_popup.png", 150, 150}, ThemeImage {"max_down.png", 28, 22},
        ThemeImage {"max_hover.png", 28, 22}, ThemeImage {"max_normal.png", 28, 22},
        ThemeImage {"min_down.png", 28, 22}, ThemeImage {"min_hover.png", 28, 22},
        ThemeImage {"min_normal.png", 28, 22}, ThemeImage {"restore_down.png", 28, 22},
        ThemeImage {"restore_hover.png", 28, 22}, ThemeImage {"restore_normal.png", 28, 22},
        ThemeImage {"shadow.png", 60, 60}, ThemeImage {"icon.png", 16, 16}, ThemeImage {"slider_hover.png", 12, 21},
        ThemeImage {"scroll_bk.png", 12, 12}, ThemeImage {"slider_pressdown.png", 12, 21},
        ThemeImage {"slider_normal.png", 12, 21}),
    [](const ::testing::TestParamInfo<ThemeImage>& info) {
      // Every listed name ends in ".png", so dropping the last four characters leaves a unique
      // name of letters, digits and underscores, such as "head" from "head.png".
      std::string name = info.param.name;
      name.resize(name.size() - 4);
      return name;
    });

}  // namespace
