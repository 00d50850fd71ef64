/*
 * Tests the alias table: expansion of "name:" prefixes through the defaults and added aliases, and
 * stopping on loops with one debug line. It also covers refusing empty entries, setting the
 * defaults on first use and only once, and resetting the table when an application object is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KsApplication.h"
#include "resource/ApplicationPaths.h"
#include "resource/KsAssignLib.h"
#include "support/DebugCapture.h"
#include "support/Utf8.h"

namespace {

using Aliases = std::vector<std::pair<const char*, const char*>>;

using engine_testing::Utf8;

class KsAssignLibTest : public ::testing::Test {
 protected:
  // Clearing both before and after gives each test an empty, uninitialised table, whatever the
  // previous test or application left.
  void SetUp() override { aliases()->clear(); }
  void TearDown() override { aliases()->clear(); }

  static KsAssignLib* aliases() { return KsAssignLib::instance(); }
  // A failed ASSERT inside this helper returns from the helper only, not from the test.
  static void add(const Aliases& list) {
    for (const auto& [name, target] : list) ASSERT_TRUE(aliases()->addAlias({name, target}));
  }
  static std::string expand(const char* text) { return Utf8(aliases()->expand(text)); }
};

struct ExpandCase {
  const char* label;
  Aliases aliases;
  const char* text;
  const char* expanded;
};

class KsAssignLibExpandTest : public KsAssignLibTest, public ::testing::WithParamInterface<ExpandCase> {};

// A successful expansion writes nothing to the debug stream.
TEST_P(KsAssignLibExpandTest, Expands) {
  add(GetParam().aliases);
  engine_testing::DebugCapture capture;
  EXPECT_EQ(expand(GetParam().text), GetParam().expanded);
  EXPECT_TRUE(capture.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KsAssignLibExpandTest,
    ::testing::Values(
        ExpandCase {"ThemeAlias", {}, "ksgui:edit_normal.png", "dll:///theme/gui/edit_normal.png"},
        ExpandCase {"TrailingSlashesGo", {}, "ksgui:sub//", "dll:///theme/gui/sub"},
        ExpandCase {"BareAliasGivesItsTarget", {}, "ksgui:", "dll:///theme/gui"},
        ExpandCase {"BackslashesTurn", {}, "ksgui:sub\\icon.png", "dll:///theme/gui/sub/icon.png"},
        ExpandCase {"DriveLetterIsNoAlias", {{"c", "dll:///wrong"}}, "c:\\dir\\a.png", "c:/dir/a.png"},
        ExpandCase {"UnknownNameStays", {}, "nope:a.png", "nope:a.png"},
        ExpandCase {"NoColonStays", {}, "a/b.png", "a/b.png"},
        ExpandCase {"TargetEndingInColonTakesNoSlash", {{"pix", "zip:"}}, "pix:a.png", "zip:a.png"},
        ExpandCase {"TargetEndingInColonSlashTakesNoSlash", {{"mem", "ram:/"}}, "mem:a.png", "ram:/a.png"},
        ExpandCase {"AliasLeadsToAlias", {{"uninstall", "ksgui:res"}}, "uninstall:arrow.png",
                    "dll:///theme/gui/res/arrow.png"},
        ExpandCase {"LaterAliasReplacesEarlier", {{"res", "dll:///one"}, {"res", "dll:///two"}}, "res:a.png",
                    "dll:///two/a.png"}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.label); });

TEST_F(KsAssignLibTest, LongChainExpandsFully) {
  // Seven rounds of expansion, then the program's folder: no loop, however many rounds.
  add({{"a0", "a1:0"}, {"a1", "a2:1"}, {"a2", "a3:2"}, {"a3", "a4:3"}, {"a4", "a5:4"}, {"a5", "a6:5"},
       {"a6", "root:6"}});
  // The defaults supply root, where the chain ends: "a6:5/4/3/2/1/0/x" becomes
  // "root:6/5/4/3/2/1/0/x", then the module folder.
  aliases()->setDefaults();
  engine_testing::DebugCapture capture;
  EXPECT_EQ(expand("a0:x"), Utf8(moduleDirectoryUrl()) + "/6/5/4/3/2/1/0/x");
  EXPECT_TRUE(capture.lines().empty());
}

struct LoopCase {
  const char* label;
  Aliases aliases;
  const char* text;
};

class KsAssignLibLoopTest : public KsAssignLibTest, public ::testing::WithParamInterface<LoopCase> {};

// A loop leaves the text as it was and writes exactly one line naming it.
TEST_P(KsAssignLibLoopTest, LoopStopsAndKeepsTheText) {
  add(GetParam().aliases);
  engine_testing::DebugCapture capture;
  EXPECT_EQ(expand(GetParam().text), GetParam().text);
  EXPECT_EQ(capture.lines(),
            std::vector<std::string> {std::string("KsAssignLib::expand - the alias loops, kept unexpanded: ") +
                                      GetParam().text});
}

// In ThreeAliasCycle, "bb:x.png" passes "cc:2/x.png" and "aa:3/2/x.png" before reaching bb again.
INSTANTIATE_TEST_SUITE_P(
    Loops, KsAssignLibLoopTest,
    ::testing::Values(LoopCase {"SelfReference", {{"loop", "loop:again"}}, "loop:x.png"},
                      LoopCase {"SelfReferenceWithColon", {{"echo", "echo:"}}, "echo:x.png"},
                      LoopCase {"TwoAliasCycle", {{"ping", "pong:"}, {"pong", "ping:"}}, "ping:x.png"},
                      LoopCase {"ThreeAliasCycle", {{"aa", "bb:1"}, {"bb", "cc:2"}, {"cc", "aa:3"}}, "bb:x.png"}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.label); });

// An empty name or target is refused and stores nothing, so "void:" stays unexpanded.
TEST_F(KsAssignLibTest, EmptyNameOrTargetIsRefused) {
  EXPECT_FALSE(aliases()->addAlias({u"void", u""}));
  EXPECT_FALSE(aliases()->addAlias({u"", u"dll:///x"}));
  EXPECT_FALSE(aliases()->contains(u"void"));
  EXPECT_EQ(expand("void:a.png"), "void:a.png");
}

// The four defaults are home, bin, root and ksgui. bin and root share the module folder, and a
// bare "name:" gives the target alone.
TEST_F(KsAssignLibTest, FirstExpansionSetsTheDefaults) {
  EXPECT_FALSE(aliases()->isInitialised());
  EXPECT_EQ(aliases()->count(), 0);
  expand("x");
  EXPECT_TRUE(aliases()->isInitialised());
  EXPECT_EQ(aliases()->count(), 4);
  EXPECT_EQ(expand("home:"), Utf8(applicationRootUrl()));
  EXPECT_EQ(expand("bin:"), Utf8(moduleDirectoryUrl()));
  EXPECT_EQ(expand("root:a"), Utf8(moduleDirectoryUrl()) + "/a");
}

// The second setDefaults keeps the alias set in between, so it does not overwrite ksgui.
TEST_F(KsAssignLibTest, DefaultsAreSetOnce) {
  aliases()->setDefaults();
  ASSERT_TRUE(aliases()->addAlias({u"ksgui", u"dll:///mine"}));
  aliases()->setDefaults();
  EXPECT_EQ(expand("ksgui:a"), "dll:///mine/a");
}

// Making a KsApplication sets the defaults. Destroying it clears the table and marks it
// uninitialised, so the added alias is gone.
TEST_F(KsAssignLibTest, ApplicationSetsDefaultsAndClearsTheTable) {
  auto application = std::make_unique<KsApplication>();
  EXPECT_TRUE(aliases()->isInitialised());
  EXPECT_TRUE(aliases()->contains(u"ksgui"));
  ASSERT_TRUE(aliases()->addAlias({u"uninstall", u"dll:///res"}));
  application.reset();
  EXPECT_FALSE(aliases()->isInitialised());
  EXPECT_EQ(aliases()->count(), 0);
  EXPECT_EQ(expand("uninstall:a.png"), "uninstall:a.png");
}

}  // namespace
