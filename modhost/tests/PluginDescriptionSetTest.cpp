/*
 * Tests PluginDescriptionSet::Read, which parses plugins.xml in the given folder into
 * descriptions, walked with Begin, Next and End. It keeps the root's version and only complete
 * Plugin elements that are direct children of the root. An incomplete element is skipped, while a
 * later id equal to an earlier one ignoring case is dropped. A missing, malformed or non-regular
 * file makes Read return false, clears loaded and empties what an earlier read found. Each
 * file-type case runs its read in a child process.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modhost/PluginDescriptionSet.h"
#include "support/PluginFolder.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

using modhost::PluginDescription;
using modhost::PluginDescriptionSet;
using modhost_testing::PluginElement;

namespace {

class PluginDescriptionSetTest : public ::testing::Test {
 protected:
  // Read takes the folder with a trailing "/" and looks there for plugins.xml, the name Write
  // creates.
  std::string Folder() const { return home_.path().string() + "/"; }
  void Write(const std::string& xml) { std::ofstream(home_.path() / "plugins.xml", std::ios::binary) << xml; }

  // The walk is ended so the list's depth returns to zero before the set is read again.
  std::vector<const PluginDescription*> Descriptions() {
    std::vector<const PluginDescription*> found;
    auto* list = set_.descriptions();
    auto walk = list->Begin();
    while (const PluginDescription* description = list->Next(walk)) found.push_back(description);
    list->End(walk);
    return found;
  }

  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const PluginDescription* description : Descriptions()) ids.push_back(description->uuid);
    return ids;
  }

  ks_testing::TempHome home_;
  PluginDescriptionSet set_;
};

}  // namespace

TEST_F(PluginDescriptionSetTest, ReadsEveryFieldOfACompleteElement) {
  // The element carries uuid and base, Module file, Display name, file, layout and extra, and
  // Content type. The UTF-8 name must come back byte for byte.
  Write("<plugins version=\"3.1\"><Plugin uuid=\"u1\" base=\"render\"><Module file=\"libm.so\"/>"
        "<Display name=\"名字\" file=\"f.xml\" layout=\"lay\" extra=\"ext\"/><Content type=\"game,chat\"/>"
        "</Plugin></plugins>");
  ASSERT_TRUE(set_.Read(Folder()));
  EXPECT_TRUE(set_.loaded());
  EXPECT_EQ(set_.version(), "3.1");
  auto found = Descriptions();
  ASSERT_EQ(found.size(), 1u);
  const PluginDescription& d = *found[0];
  EXPECT_EQ(d.uuid, "u1");
  EXPECT_EQ(d.base, "render");
  EXPECT_EQ(d.moduleFile, "libm.so");
  EXPECT_EQ(d.displayName, "名字");
  EXPECT_EQ(d.displayFile, "f.xml");
  EXPECT_EQ(d.displayLayout, "lay");
  EXPECT_EQ(d.displayExtra, "ext");
  // hasDisplay is true because Display's file is not empty.
  EXPECT_TRUE(d.hasDisplay);
  EXPECT_EQ(d.contentType, "game,chat");
}

TEST_F(PluginDescriptionSetTest, KeepsCompleteElementsAndSkipsTheRest) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> ids;
  };
  // A good element follows each skipped one, so each case also shows that the reader goes on past
  // the element it drops.
  const std::string good = PluginElement("ok", "all", "m.so");
  // As the cases show, a Plugin element needs uuid, Module file, a Display with layout and
  // Content. It must also sit directly under the root, since one inside Group is ignored.
  const std::vector<Case> cases = {
      {"no Plugin children", "<Other/>", {}},
      {"without Content", "<Plugin uuid=\"x\" base=\"all\"><Module file=\"m\"/><Display file=\"\" layout=\"\" extra=\"\"/></Plugin>" + good, {"ok"}},
      {"without uuid", "<Plugin base=\"all\"><Module file=\"m\"/><Display file=\"\" layout=\"\" extra=\"\"/><Content type=\"\"/></Plugin>" + good, {"ok"}},
      {"without Module file", "<Plugin uuid=\"x\" base=\"all\"><Module/><Display file=\"\" layout=\"\" extra=\"\"/><Content type=\"\"/></Plugin>" + good, {"ok"}},
      {"Display without layout", "<Plugin uuid=\"x\" base=\"all\"><Module file=\"m\"/><Display file=\"\" extra=\"\"/><Content type=\"\"/></Plugin>" + good, {"ok"}},
      {"nested deeper", "<Group>" + PluginElement("deep", "all", "m.so") + "</Group>" + good, {"ok"}},
      {"ids differing in case", PluginElement("Dup", "all", "a.so") + PluginElement("dUP", "hall", "b.so"), {"Dup"}},
      {"in document order", PluginElement("b", "all", "m") + "<X/>" + PluginElement("a", "all", "m"), {"b", "a"}},
  };
  // The same set_ is read for every case, so each Read must drop what the previous case found.
  for (const Case& c : cases) {
    Write("<root>" + c.body + "</root>");
    EXPECT_TRUE(set_.Read(Folder())) << c.what;
    EXPECT_EQ(Ids(), c.ids) << c.what;
  }
}

TEST_F(PluginDescriptionSetTest, EmptyDisplayFileMeansNoDisplayAndMissingNameIsEmpty) {
  // Display has an empty file and no name attribute, which gives hasDisplay false and an empty
  // displayName.
  Write("<r><Plugin uuid=\"x\" base=\"all\"><Module file=\"m\"/><Display file=\"\" layout=\"l\" extra=\"e\"/>"
        "<Content type=\"\"/></Plugin></r>");
  ASSERT_TRUE(set_.Read(Folder()));
  auto found = Descriptions();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0]->hasDisplay);
  EXPECT_EQ(found[0]->displayName, "");
}

TEST_F(PluginDescriptionSetTest, MissingOrMalformedFileLeavesTheSetEmptyAndNotLoaded) {
  EXPECT_FALSE(set_.Read(Folder()));  // no file yet
  EXPECT_FALSE(set_.loaded());
  // A truncated document is refused whole, even though a complete element comes before the break.
  Write(std::string("<r>") + PluginElement("a", "all", "m") + "<Plugin");
  EXPECT_FALSE(set_.Read(Folder()));
  EXPECT_FALSE(set_.loaded());
  EXPECT_TRUE(Ids().empty());
}

TEST_F(PluginDescriptionSetTest, AFailedReadEmptiesWhatAnEarlierReadFound) {
  Write("<r>" + PluginElement("a", "all", "m") + "</r>");
  ASSERT_TRUE(set_.Read(Folder()));
  // The second read fails, and it must also remove "a" that the first read kept.
  Write("not xml");
  EXPECT_FALSE(set_.Read(Folder()));
  EXPECT_TRUE(Ids().empty());
}

// Only a regular file is read: each of these would block the reader or feed it without end. Each
// read runs in a process of its own, so that a read that blocks fails the test instead of hanging it.
TEST_F(PluginDescriptionSetTest, ReadsOnlyARegularFile) {
  const std::filesystem::path file = home_.path() / "plugins.xml";
  const std::filesystem::path fifo = home_.path() / "fifo";
  // This FIFO is made up front so that a case can point plugins.xml at it through a link.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path regular = home_.path() / "regular.xml";
  std::ofstream(regular) << "<r>" << PluginElement("a", "all", "m") << "</r>";
  struct Case {
    const char* what;
    std::function<void()> make;
    int read;  // the child's exit code: 1 read, 0 refused
  };
  const std::vector<Case> cases = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, 0},
      {"a link to a FIFO", [&] { std::filesystem::create_symlink(fifo, file); }, 0},
      {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); }, 0},
      {"a folder", [&] { std::filesystem::create_directory(file); }, 0},
      {"a link to a regular file", [&] { std::filesystem::create_symlink(regular, file); }, 1},
  };
  for (const Case& c : cases) {
    // remove_all clears whatever the previous case left at the name, including the folder made in
    // that case.
    std::filesystem::remove_all(file);
    c.make();
    // The child builds a set of its own, and its exit code is the lambda's result, 1 when Read
    // succeeds.
    ks_testing::ChildProcess child([&] { return PluginDescriptionSet().Read(Folder()) ? 1 : 0; });
    // Only a link that leads to a regular file is followed and read.
    EXPECT_EQ(child.exitCode(std::chrono::seconds(20)), c.read) << c.what;
  }
}
