// The twelve exports as a host program calls them: a copy of the test host runs beside a temporary
// "plugin" folder with test plug-ins, and the test reads what the host printed and what the
// plug-ins were called with.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PluginFolder.h"
#include "testing/BuildPaths.h"
#include "testing/ExportedSymbols.h"

using modhost_testing::PluginElement;
using modhost_testing::PluginFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A server connects when modhost has the inter-process library; a client finds no server here.
#ifdef MODHOST_TEST_WITH_LINKCORE
const std::string kServerInit = "init 1 id";
#else
const std::string kServerInit = "init 1 -1";
#endif

// Each test gets a new PluginFolder, so descriptions, libraries and the log of plug-in calls start
// empty; runHost returns the lines the host printed, and folder_.log() returns the lines the test
// plug-ins wrote.
class VPPluginExportsTest : public ::testing::Test {
 protected:
  // Plug-ins of every kind: served in the server role (hall), in the client role (render), in both
  // (all), none ("Hall"), refused, without an export, and one whose library is missing.
  void WriteMixedFolder() {
    // "refuse" and "noshutdown" back the "bad" and "part" descriptions, while libmissing.so is
    // never added, so "gone" has no library to open.
    folder_.addPlugin("good", "libgood.so");
    folder_.addPlugin("refuse", "librefuse.so");
    folder_.addPlugin("noshutdown", "libpartial.so");
    // In the server test only p1, p2 and bad reach an "entries" call; r1, h9, part, gone and the
    // second "P1" leave no log line.
    folder_.writeDescriptions(
        "<plugins version=\"1\">" + PluginElement("p1", "all", "libgood.so", "f1", "Display") +
        PluginElement("p2", "hall", "libgood.so", "") + PluginElement("r1", "render", "libgood.so") +
        PluginElement("h9", "Hall", "libgood.so") + PluginElement("bad", "hall", "librefuse.so") +
        PluginElement("part", "all", "libpartial.so") + PluginElement("gone", "all", "libmissing.so") +
        PluginElement("P1", "hall", "libgood.so") + "</plugins>");
  }

  // Substring match in log order; callers pad the word with spaces, such as " start ", to pick one
  // kind of call.
  std::vector<std::string> CallsOf(const char* what) {
    std::vector<std::string> calls;
    for (const std::string& line : folder_.log()) {
      if (line.find(what) != std::string::npos) calls.push_back(line);
    }
    return calls;
  }

  // Holds the temporary plug-in folder and the log that each runHost appends to; CallsOf reads it
  // after the run.
  PluginFolder folder_;
  // A channel name of this test alone, since tests run side by side.
  const std::string room_ = "room-" + std::to_string(getpid());
};

}  // namespace

TEST_F(VPPluginExportsTest, ServerLoadsItsPluginsAndRoutesEveryRequest) {
  WriteMixedFolder();
  // startone and initdui match "P2" and "P1" to p2 and p1 regardless of case. 65537 is cut to 1
  // (65537 - 65536), so p1 and p2 log event 1. Target 30001 reaches no plug-in at all.
  auto output = folder_.runHost({"init", "1", room_, "ids", "startall", "startone", "P2", "stopone", "p1",
                                 "initdui", "p2", "5", "initdui", "P1", "6", "setint", "3", "4", "send", "0", "-",
                                 "65537", "1", "2", "send", "0", "P2", "9", "0", "0", "send", "30001", "p1", "1",
                                 "1", "1", "ids", "uninit"});
  // "ids" lists p1 and p2 only: "bad" was initialised and refused, so it is not kept.
  EXPECT_THAT(output, ElementsAre(kServerInit, "ids 1 [p1,p2]", "startall 1", "startone 1", "stopone 1",
                                  "initdui 1", "initdui 1", "setint 1", "send 1", "send 1", "send 1",
                                  "ids 1 [p1,p2]", "uninit 1"));
  // uninit shuts each library down once, in load order, even though "good" was initialised twice.
  EXPECT_THAT(folder_.log(),
              ElementsAre("good initialize", "good entries p1 size=0 zeroed=yes", "good initialize",
                          "good entries p2 size=0 zeroed=yes", "refuse initialize",
                          "refuse entries bad size=0 zeroed=yes",  // the second "P1" is no description
                          "good start p1 hostsize=24 call1=0 call2=0 call1null=25 pdata=null",
                          "good start p2 hostsize=24 call1=0 call2=0 call1null=25 pdata=null",
                          "good start p2 hostsize=24 call1=0 call2=0 call1null=25 pdata=set", "good stop p1",
                          "good initdui p1 6",  // p2 has no display file
                          "good setint p1 3 4", "good setint p2 3 4",  // each sees the request's value
                          "good event p1 1 1 2", "good event p2 1 1 2", "good event p2 9 0 0",
                          "good shutdown", "refuse shutdown"));
}

// Role 2 is the client: it loads "render" and "all" descriptions, so ids lists p1 and r1 instead
// of the server's p1 and p2.
TEST_F(VPPluginExportsTest, ClientLoadsRenderAndAllAndAnswersCallbacksAsAClient) {
  WriteMixedFolder();
  auto output = folder_.runHost({"init", "2", room_, "ids", "startone", "r1", "sethandler", "startone", "r1",
                                 "send", "0", "nobody", "3", "0", "0", "send", "0", "-", "4", "5", "6", "uninit"});
  // A client's init prints -1 in every build, unlike kServerInit.
  EXPECT_THAT(output, ElementsAre("init 1 -1", "ids 1 [p1,r1]", "startone 1", "sethandler 1", "startone 1",
                                  "send 1", "send 1", "uninit 1"));
  // sethandler changes what the next start passes: call1, call2 and pdata differ between the two
  // starts of r1.
  EXPECT_THAT(CallsOf(" start "),
              ElementsAre("good start r1 hostsize=24 call1=25 call2=0 call1null=25 pdata=null",
                          "good start r1 hostsize=24 call1=1007 call2=12008 call1null=25 pdata=set"));
  // Without a server the client's own plug-ins still get its events; an id naming nobody reaches nobody.
  EXPECT_THAT(CallsOf(" event "), ElementsAre("good event p1 4 5 6", "good event r1 4 5 6"));
}

TEST_F(VPPluginExportsTest, ServerHandlerPassesTheInstanceToTheFirstCallbackOnly) {
  WriteMixedFolder();
  auto output = folder_.runHost({"init", "1", room_, "sethandler", "startone", "p2", "uninit"});
  EXPECT_THAT(output, ElementsAre(kServerInit, "sethandler 1", "startone 1", "uninit 1"));
  // Compared with the client test, call1 and call2 take other values here, and pdata stays null
  // after sethandler.
  EXPECT_THAT(CallsOf(" start "), ElementsAre("good start p2 hostsize=24 call1=11007 call2=2008 call1null=25 pdata=null"));
}

TEST_F(VPPluginExportsTest, PluginInfoIsExactInItsIdAndNeverStale) {
  WriteMixedFolder();
  // Replaces the mixed descriptions: a 17-character name, a 65-character id and an empty display
  // file.
  folder_.writeDescriptions("<r>" + PluginElement("p1", "all", "libgood.so", "f1", "Display") +
                            PluginElement("long", "all", "libgood.so", "f", "seventeen-chars-x") +
                            PluginElement(std::string(65, 'i'), "all", "libgood.so") +
                            PluginElement("empty", "all", "libgood.so", "") + "</r>");
  // Lookups run in order, so each miss follows a success and shows whether old fields leak
  // through.
  auto output = folder_.runHost({"init", "1", room_, "info", "p1", "info", "P1", "info", "long", "info",
                                 std::string(65, 'i'), "info", "empty", "info", "", "uninit"});
  // info is case-sensitive ("P1" fails, unlike startone). A name over 16 characters comes back
  // empty and a 65-character id is not found. An empty file gives display=0. Every miss clears the
  // record, except the empty id, whose record keeps the Z pattern. The Z lengths show the widths:
  // id 64, name 16, file 256, layout 64, extra 256.
  EXPECT_THAT(output, ElementsAre(kServerInit, "info 1 id=p1 name=Display file=f1 layout=L extra=E display=1",
                                  "info 0 id= name= file= layout= extra= display=0",
                                  "info 1 id=long name= file=f layout=L extra=E display=1",
                                  "info 0 id= name= file= layout= extra= display=0",
                                  "info 1 id=empty name=Name file= layout=L extra=E display=0",
                                  "info 0 id=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"
                                  " name=ZZZZZZZZZZZZZZZZ file=" + std::string(256, 'Z') + " layout=" +
                                      std::string(64, 'Z') + " extra=" + std::string(256, 'Z') + " display=90",
                                  "uninit 1"));
}

// Before any start-up, and after the service was stopped, the exports that need a service refuse and
// the others do nothing; no plug-in is called.
TEST_F(VPPluginExportsTest, ExportsBeforeAnyServiceOrAfterItsStopRefuseOrDoNothing) {
  WriteMixedFolder();
  // Run without any init: exports that need a service answer 0, and the rest answer 1 or leave the
  // record as it was.
  const std::vector<std::string> calls = {"startall", "startone", "p1", "stopall", "stopone", "p1", "send", "0",
                                          "-", "1", "0", "0", "info", "p1", "ids", "sethandler", "setint", "1",
                                          "2", "initdui", "p1", "1", "uninit", "uninit"};
  const std::vector<std::string> answers = {
      "startall 0", "startone 0", "stopall 0", "stopone 0", "send 1",
      "info 0 id=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ name=ZZZZZZZZZZZZZZZZ file=" +
          std::string(256, 'Z') + " layout=" + std::string(64, 'Z') + " extra=" + std::string(256, 'Z') +
          " display=90",
      "ids 1 []", "sethandler 1", "setint 1", "initdui 1", "uninit 1", "uninit 1"};
  EXPECT_THAT(folder_.runHost(calls), ElementsAreArray(answers));
  EXPECT_TRUE(folder_.log().empty());

  // The same calls after one init/uninit cycle must answer exactly as if no service had ever
  // existed.
  std::vector<std::string> afterStop = {"init", "1", room_, "ids", "uninit"};
  afterStop.insert(afterStop.end(), calls.begin(), calls.end());
  std::vector<std::string> expected = {kServerInit, "ids 1 [p1,p2]", "uninit 1"};
  expected.insert(expected.end(), answers.begin(), answers.end());
  EXPECT_THAT(folder_.runHost(afterStop), ElementsAreArray(expected));
  // The log holds the first cycle's initialize, entries and shutdown lines, so only the calls that
  // a live service would make are checked.
  for (const char* call : {" start ", " stop ", " event ", " setint ", " initdui "}) {
    EXPECT_TRUE(CallsOf(call).empty()) << call;
  }
}

TEST_F(VPPluginExportsTest, SecondInitKeepsTheServiceAndLeavesTheIdUntouched) {
  WriteMixedFolder();
  auto output = folder_.runHost({"init", "1", room_, "init", "2", room_, "ids", "uninit"});
  // The second init, with role 2, succeeds without writing its id. "ids" still shows the server's
  // list, so the first role is kept.
  EXPECT_THAT(output, ElementsAre(kServerInit, "init 1 untouched", "ids 1 [p1,p2]", "uninit 1"));
}

TEST_F(VPPluginExportsTest, ANewServiceBindsLoadedLibrariesAgainWithoutOwningThem) {
  folder_.addPlugin("good", "libgood.so");
  folder_.writeDescriptions("<r>" + PluginElement("p1", "all", "libgood.so") + PluginElement("p2", "all", "libgood.so") + "</r>");
  // Three init/uninit cycles in one host run; the library stays loaded from the first cycle on.
  auto output = folder_.runHost({"init", "1", room_, "ids", "uninit", "init", "1", room_, "ids", "uninit",
                                 "init", "1", room_, "ids", "uninit"});
  EXPECT_THAT(output, ElementsAre(kServerInit, "ids 1 [p1,p2]", "uninit 1", kServerInit, "ids 1 [p1,p2]", "uninit 1",
                                  kServerInit, "ids 1 [p1,p2]", "uninit 1"));
  EXPECT_EQ(CallsOf(" initialize").size(), 6u);  // once per description and service
  EXPECT_EQ(CallsOf(" shutdown").size(), 1u);    // only the service that loaded it
}

TEST_F(VPPluginExportsTest, MissingOrMalformedDescriptionsLoadNothing) {
  folder_.addPlugin("good", "libgood.so");
  // An empty string means no description file is written. The others are an unclosed root and a
  // root with no elements.
  const std::vector<std::string> files = {"", "<r>" + PluginElement("p1", "all", "libgood.so"), "<r/>"};
  for (const std::string& xml : files) {
    if (!xml.empty()) folder_.writeDescriptions(xml);
    auto output = folder_.runHost({"init", "1", room_, "ids", "startall", "uninit"});
    // startall still succeeds with nothing loaded.
    EXPECT_THAT(output, ElementsAre(kServerInit, "ids 1 []", "startall 1", "uninit 1")) << xml;
  }
  EXPECT_TRUE(folder_.log().empty());
}

// A "plugins.xml" that is no regular file is refused without opening it for reading: a FIFO would
// block the plug-in thread, and with it every waited export and the stop, for ever.
TEST_F(VPPluginExportsTest, ADescriptionFileThatIsNoRegularFileLoadsNothingAndHoldsNothingUp) {
  folder_.addPlugin("good", "libgood.so");
  const std::filesystem::path file = folder_.pluginFolder() / "plugins.xml";
  // A FIFO takes the place of plugins.xml. If it were opened for reading, the host would never
  // print the lines below.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  auto output = folder_.runHost({"init", "1", room_, "ids", "info", "p1", "startall", "sethandler", "uninit"});
  EXPECT_THAT(output, ElementsAre(kServerInit, "ids 1 []", "info 0 id= name= file= layout= extra= display=0",
                                  "startall 1", "sethandler 1", "uninit 1"));
  EXPECT_TRUE(folder_.log().empty());
}

TEST_F(VPPluginExportsTest, ARoleOtherThanServerOrClientLoadsNothing) {
  WriteMixedFolder();
  // Role 3 prints -1 even in a build with the inter-process library, and loads nothing.
  auto output = folder_.runHost({"init", "3", room_, "ids", "uninit"});
  EXPECT_THAT(output, ElementsAre("init 1 -1", "ids 1 []", "uninit 1"));
  EXPECT_TRUE(folder_.log().empty());
}

TEST(VPPluginFolder, APluginFolderDeeperThanTwoHundredFiftySixCharactersIsUsedWhole) {
  std::string deep;
  // Eight levels of 40 characters plus a slash add 328 characters, so the folder path exceeds 256
  // and the asserted 320.
  for (int level = 0; level < 8; ++level) deep += std::string(40, static_cast<char>('a' + level)) + "/";
  PluginFolder folder(deep + "app");
  ASSERT_GT(folder.pluginFolder().string().size(), 320u);
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("p1", "render", "libgood.so") + "</r>");
  auto output = folder.runHost({"init", "2", "deep-" + std::to_string(getpid()), "ids", "uninit"});
  EXPECT_THAT(output, ElementsAre("init 1 -1", "ids 1 [p1]", "uninit 1"));
}

TEST(VPPluginLibrary, ExportsExactlyTheTwelveNames) {
  // Compares the library's defined dynamic symbols with this set exactly, so any extra or missing
  // export fails.
  EXPECT_EQ(ks_testing::DefinedDynamicSymbols(ks_testing::LibDir() / "libmodhost.so"),
            std::set<std::string>({"VPPlugin_ServiceInit", "VPPlugin_ServiceUnInit", "VPPlugin_GetPluginInfo",
                                   "VPPlugin_InitDuiInfo", "VPPlugin_StartAllPlguins", "VPPlugin_StartOnePlguin",
                                   "VPPlugin_StopAllPlguins", "VPPlugin_StopOnePlguin", "VPPlugin_SendMessage",
                                   "VPPlugin_SetHandler", "VPPlugin_GetAllPluginIds", "VPPlugin_SetIntValue"}));
}

TEST_F(VPPluginExportsTest, WaitedRequestsThatTimeOutReportNothingStale) {
  folder_.addPlugin("good", "libgood.so");
  folder_.writeDescriptions("<r>" + PluginElement("p1", "all", "libgood.so") + "</r>");
  // The plug-in's start holds the plug-in thread past two waits of 2000 ms each.
  setenv("MODHOST_TEST_PLUGIN_START_DELAY_MS", "5000", 1);
  // The variable is set in this process before the host starts, so the host inherits it; it is
  // removed right after so later tests do not see it.
  auto output = folder_.runHost({"init", "1", room_, "startall", "info", "p1", "ids", "uninit"});
  unsetenv("MODHOST_TEST_PLUGIN_START_DELAY_MS");
  // startall still answers 1, but the timed-out info and ids report an empty record and list
  // instead of old or partial data.
  EXPECT_THAT(output, ElementsAre(kServerInit, "startall 1", "info 0 id= name= file= layout= extra= display=0",
                                  "ids 1 []", "uninit 1"));
}

TEST_F(VPPluginExportsTest, ConcurrentInitsMakeOneService) {
  WriteMixedFolder();
  for (int round = 0; round < 5; ++round) {
    // Each round is a new host process, whose two racing init calls each print whether they wrote
    // the id.
    auto output = folder_.runHost({"initrace", "1", room_, "ids", "uninit"});
    // One call made the service and wrote the id; the other found it made and left its id alone.
    EXPECT_THAT(output, ElementsAre(::testing::AnyOf("initrace 1 0 1", "initrace 1 1 0"), "ids 1 [p1,p2]", "uninit 1"));
  }
  // Five rounds load p1 five times in all, so no round loaded it twice.
  EXPECT_EQ(CallsOf(" entries p1").size(), 5u);  // one load per run
}

#ifdef MODHOST_TEST_WITH_LINKCORE
TEST(VPPluginLibrary, NeedsTheInterProcessLibrary) {
  // readelf -d lists the dynamic section, including each NEEDED library.
  std::string command = "readelf -d " + (ks_testing::LibDir() / "libmodhost.so").string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) text += line;
  // A zero status means readelf ran and exited successfully, so the search below does not run on
  // empty output from a failed command.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_NE(text.find("(NEEDED)             Shared library: [liblinkcore.so]"), std::string::npos) << text;
}
#endif
