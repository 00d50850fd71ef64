// The service inside the test process, with a recording stand-in for the inter-process library so
// that what the roles send can be read back byte for byte.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modhost/VPPLuginServiceWrapper.h"
#include "modhost/VPPluginService.h"
#include "support/PluginFolder.h"
#include "testing/BuildPaths.h"
#include "testing/WaitUntil.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LogCapture.h"

using modhost::PluginChannel;
using modhost::PluginChannelListener;
using modhost::VPPluginService;
using modhost_testing::PluginElement;
using modhost_testing::PluginFolder;

namespace {

constexpr std::int64_t kTaskWaitMs = 10000;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                         [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for (auto entry = std::filesystem::directory_iterator("/proc/self/fd"); entry != std::filesystem::directory_iterator();
       ++entry) {
    ++count;
  }
  return count;
}

class RecordingChannel final : public PluginChannel {
 public:
  struct Sent {
    int target;
    std::string bytes;
  };

  void* Connect(int mode, const char* name) override {
    std::lock_guard<std::mutex> hold(lock);
    connects.push_back(std::to_string(mode) + " " + name);
    return refuseConnect ? nullptr : this;
  }
  int ShutDown(void*) override { return 0; }
  int GetCommunicationID(void*) override { return 10042; }
  int AddListener(void*, PluginChannelListener listener, void*) override {
    std::lock_guard<std::mutex> hold(lock);
    listeners.push_back(listener);
    return 0;
  }
  int Send(int target, const void* data, unsigned size) override {
    std::lock_guard<std::mutex> hold(lock);
    sent.push_back({target, std::string(static_cast<const char*>(data), size)});
    return 0;
  }

  std::vector<Sent> TakeSent() {
    std::lock_guard<std::mutex> hold(lock);
    return std::move(sent);
  }

  std::mutex lock;
  bool refuseConnect = false;
  std::vector<std::string> connects;
  std::vector<PluginChannelListener> listeners;
  std::vector<Sent> sent;
};

class VPPluginServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::StartUpMain::StartupBaseLib();
    ASSERT_EQ(base::BaseThreadRunner::StartThread(base::BaseThread::PLUGIN_SERVICE_THREAD), 0);
  }

  void TearDown() override {
    service_ = nullptr;
    base::BaseThreadRunner::StopThread(base::BaseThread::PLUGIN_SERVICE_THREAD);
    base::StartUpMain::ShutdownBaseLib();
  }

  // A service of the role over the test folder, connected to the recording channel.
  void MakeService(int role) {
    modhost::PluginFolders folders { folder_.pluginFolder().string() + "/", folder_.programFolder().string() + "/" };
    service_ = base::MakeRefCounted<VPPluginService>(role, folders, channel_);
    service_->SetUpConnection(u"room");
  }

  template <typename Task>
  void OnPluginThread(Task task) {
    ASSERT_TRUE(base::BaseThread::PostWaitableTask(base::BaseThread::PLUGIN_SERVICE_THREAD, FROM_HERE,
                                                   base::Bind(task), kTaskWaitMs));
  }

  int LoadAll() {
    int code = -1;
    OnPluginThread([&] { code = service_->LoadAllPlugins(std::string()); });
    return code;
  }

  // Lets tasks that listeners posted run before the test looks.
  void Drain() {
    OnPluginThread([] {});
  }

  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const std::string& line : folder_.log()) {
      if (line.find(" event ") != std::string::npos) events.push_back(line);
    }
    return events;
  }

  void Receive(bool asServer, int source, const std::string& bytes) {
    if (asServer) {
      service_->OnClientMessage(source, bytes.data(), static_cast<unsigned>(bytes.size()));
    } else {
      service_->OnServerMessage(source, bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    Drain();
  }

  // A client's announcement as the documented message has it: two members, nothing else.
  static std::string Announcement(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "\"" : ",\"") + id + "\"";
    return "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[" + list + "]}";
  }

  // The server's event as the documented message has it, without its terminating NUL.
  static std::string Event(int eventId, const std::string& pluginId, unsigned wparam = 0, unsigned lparam = 0) {
    return "{\"plugin_server_msg_id\":256,\"plugin_event_id\":" + std::to_string(eventId) + ",\"plugin_id\":\"" +
           pluginId + "\",\"plugin_event_wparam\":" + std::to_string(wparam) +
           ",\"plugin_event_lparam\":" + std::to_string(lparam) + "}";
  }

  PluginFolder folder_;
  RecordingChannel channel_;
  base::scoped_refptr<VPPluginService> service_;
};

}  // namespace

TEST_F(VPPluginServiceTest, ConnectsUnderThePrefixedNameInTheModeOfItsRole) {
  MakeService(modhost::kServerRole);
  MakeService(modhost::kClientRole);
  MakeService(3);
  EXPECT_EQ(channel_.connects, std::vector<std::string>({"1 vpplugin_server_room", "2 vpplugin_server_room"}));
  EXPECT_EQ(channel_.listeners.size(), 2u);
  EXPECT_EQ(LoadAll(), modhost::kNotConnected);  // the third role never loads
}

TEST_F(VPPluginServiceTest, ClientAnnouncesWhatItLoadedOnceAfterEachLoadingWithATerminatedText) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + PluginElement("h1", "hall", "a.so") +
                            PluginElement("x1", "all", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  const std::string announcement = Announcement({"r1", "x1"}) + std::string(1, '\0');
  for (int loading = 0; loading < 2; ++loading) {
    EXPECT_EQ(LoadAll(), modhost::kPluginsLoaded);
    auto sent = channel_.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, modhost::kServerCommunicationID);
    EXPECT_EQ(sent[0].bytes, announcement);
    OnPluginThread([&] { service_->UnloadAllPlugins(); });
  }
}

TEST_F(VPPluginServiceTest, ClientThatLoadsNothingAnnouncesNothing) {
  folder_.writeDescriptions("<r>" + PluginElement("h1", "hall", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  EXPECT_EQ(LoadAll(), modhost::kPluginsLoaded);
  EXPECT_TRUE(channel_.TakeSent().empty());
}

TEST_F(VPPluginServiceTest, ServerBroadcastReachesLocalPluginsAndEveryAnnouncedClientOnceInIdOrder) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("h1", "hall", "a.so") + PluginElement("h2", "all", "a.so") + "</r>");
  MakeService(modhost::kServerRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  Receive(true, 30002, Announcement({"r1"}));
  Receive(true, 30002, Announcement({"r1", "r2"}));  // a second announcement adds no second delivery
  Receive(true, 30001, Announcement({"r9"}));
  Receive(true, 30003, Announcement({}));  // an empty list makes no entry
  channel_.TakeSent();

  OnPluginThread([&] { service_->SendMessageToPlugin(0, std::string(), 7, 1, 2); });
  EXPECT_EQ(Events(), std::vector<std::string>({"good event h1 7 1 2", "good event h2 7 1 2"}));
  auto sent = channel_.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].target, 30001);
  EXPECT_EQ(sent[1].target, 30002);
  // The same text to each, with the documented members alone and its terminating NUL.
  EXPECT_EQ(sent[0].bytes, Event(7, "", 1, 2) + std::string(1, '\0'));
  EXPECT_EQ(sent[1].bytes, sent[0].bytes);
  EXPECT_EQ(service_->remotePluginTable().at(30002).pluginIds, std::vector<std::string>({"r1", "r2"}));
  EXPECT_EQ(service_->remotePluginTable().count(30003), 0u);
}

TEST_F(VPPluginServiceTest, TargetedEventsGoToThatIdAloneAnnouncedOrNotAndNeverFromAClient) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("x1", "all", "a.so") + "</r>");
  MakeService(modhost::kServerRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  Receive(true, 30005, Announcement({"r"}));
  Receive(true, 30007, Announcement({"r"}));
  struct Case {
    int target;
    const char* why;
  };
  const std::vector<Case> cases = {
      {30005, "a client that announced"},
      // It may have loaded no plug-in, or its announcement may not have come yet.
      {30006, "a client that has not announced"},
      // The inter-process library reaches every client, announced or not, with one send.
      {-1, "every client"},
  };
  for (const Case& c : cases) {
    OnPluginThread([&] { service_->SendMessageToPlugin(c.target, "X1", 65537, 3, 4); });
    auto sent = channel_.TakeSent();
    ASSERT_EQ(sent.size(), 1u) << c.why;
    EXPECT_EQ(sent[0].target, c.target) << c.why;
    EXPECT_EQ(sent[0].bytes, Event(65537, "X1", 3, 4) + std::string(1, '\0')) << c.why;
  }
  EXPECT_TRUE(Events().empty());

  MakeService(modhost::kClientRole);
  channel_.TakeSent();
  OnPluginThread([&] { service_->SendMessageToPlugin(30005, "", 1, 0, 0); });
  EXPECT_TRUE(channel_.TakeSent().empty());
}

// A client drops an event longer than it reads without a word: the server sends none and says so.
TEST_F(VPPluginServiceTest, AnEventLongerThanAClientReadsIsNotSentAndLogged) {
  MakeService(modhost::kServerRole);
  Receive(true, 30005, Announcement({"r"}));
  channel_.TakeSent();
  logging::LogCapture capture;
  const std::string longId(modhost::kEventBounds.maxBytes, 'x');
  for (const int target : {0, 30005, -1}) {
    OnPluginThread([&] { service_->SendMessageToPlugin(target, longId, 1, 0, 0); });
    EXPECT_TRUE(channel_.TakeSent().empty()) << target;
    EXPECT_EQ(capture.Count("longer than a client reads; not sent", logging::LOG_WARNING), 1) << target;
    capture.Clear();
  }
}

TEST_F(VPPluginServiceTest, ClientDeliversReceivedEventsByIdWithoutATerminatorInTheBytes) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + PluginElement("r2", "all", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  Receive(false, 10000, Event(65537, "R2", 4000000000u, 9));  // exactly the JSON bytes: nothing after them may be read
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,\"plugin_event_id\":5}" + std::string(1, '\0') + "junk");
  Receive(false, 10000, Event(6, "nobody"));
  Receive(false, 10000, "{\"plugin_server_msg_id\":255,\"plugin_event_id\":8}");
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,");
  EXPECT_EQ(Events(), std::vector<std::string>({"good event r2 1 4000000000 9", "good event r1 5 0 0",
                                                "good event r2 5 0 0"}));
}

// The inter-process library admits only processes of the same user, and any of its clients can send
// to another: a client takes an event from whichever sends it, and reads only the members it knows.
TEST_F(VPPluginServiceTest, ClientTakesAnEventFromAnySenderWhateverElseItCarries) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  logging::LogCapture capture;
  Receive(false, 10000, Event(1, ""));
  Receive(false, 30002, Event(2, "r1"));
  // As a build that put a member of its own into its events sends them.
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,\"plugin_event_id\":3,\"plugin_client_key\":\"0123\"}");
  EXPECT_EQ(Events(), std::vector<std::string>({"good event r1 1 0 0", "good event r1 2 0 0", "good event r1 3 0 0"}));
  EXPECT_EQ(capture.Count("", logging::LOG_WARNING), 0);
}

// The bounds of each role's messages are checked before any tree is built; a message past them
// reaches nobody, and the next one is read as usual.
TEST_F(VPPluginServiceTest, MessagesPastTheBoundsOfTheirRoleAreIgnored) {
  logging::LogCapture capture;
  MakeService(modhost::kServerRole);
  const std::vector<std::string> refused = {
      "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[[\"a\"]]}",
      std::string(1 << 20, '['),
      Announcement(std::vector<std::string>(modhost::kAnnouncementBounds.maxItems, "a")),
      Announcement({std::string(modhost::kAnnouncementBounds.maxBytes, 'a')}),
  };
  for (const std::string& bytes : refused) Receive(true, 30001, bytes);
  EXPECT_TRUE(service_->remotePluginTable().empty());
  EXPECT_EQ(capture.Count("plug-in message can; ignored", logging::LOG_WARNING), 4);
  // The id list and the other member make as many items as the bound allows.
  Receive(true, 30001, Announcement(std::vector<std::string>(modhost::kAnnouncementBounds.maxItems - 1, "a")));
  EXPECT_EQ(service_->remotePluginTable().at(30001).pluginIds, std::vector<std::string>({"a"}));

  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  Receive(false, 10000, Event(1, std::string(modhost::kEventBounds.maxBytes, 'r')));
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,\"plugin_event_id\":2,\"nested\":{}}");
  Receive(false, 10000, Event(3, ""));
  EXPECT_EQ(Events(), std::vector<std::string>({"good event r1 3 0 0"}));
}

TEST_F(VPPluginServiceTest, ServerKeepsAtMostTheLimitOfDistinctBoundedIdsPerClient) {
  MakeService(modhost::kServerRole);
  std::vector<std::string> ids;
  ids.push_back(std::string(modhost::kMaxRemotePluginIdLength + 1, 'L'));
  ids.push_back(std::string(modhost::kMaxRemotePluginIdLength, 'k'));
  for (std::size_t i = 0; i < modhost::kMaxRemotePluginIds + 10; ++i) {
    ids.push_back("id" + std::to_string(i));
    ids.push_back("id" + std::to_string(i));
  }
  logging::LogCapture capture;
  Receive(true, 30001, Announcement(ids));
  const auto& announced = service_->remotePluginTable().at(30001).pluginIds;
  ASSERT_EQ(announced.size(), modhost::kMaxRemotePluginIds);
  EXPECT_EQ(announced[0], std::string(modhost::kMaxRemotePluginIdLength, 'k'));
  EXPECT_EQ(announced[1], "id0");
  EXPECT_EQ(announced[2], "id1");
  // One line for the message, however many of its ids are dropped.
  EXPECT_EQ(capture.Count("are not kept", logging::LOG_WARNING), 1);
  EXPECT_EQ(capture.Count("announced 1 plug-in ids longer than 256 bytes and 22 past its 1024", logging::LOG_WARNING), 1);
}

// While a plug-in holds the plug-in thread, announcements wait for it; each is kept once it runs.
TEST_F(VPPluginServiceTest, AnnouncementsWaitingForABusyPluginThreadAreAllKeptInOrder) {
  MakeService(modhost::kServerRole);
  std::atomic<bool> held { false };
  std::atomic<bool> release { false };
  base::BaseThread::PostTask(base::BaseThread::PLUGIN_SERVICE_THREAD, FROM_HERE, base::Bind([&] {
                               held = true;
                               ks_testing::WaitUntil([&] { return release.load(); });
                             }));
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return held.load(); }));
  std::vector<std::string> expected;
  for (int round = 0; round < 100; ++round) {
    expected.push_back("r" + std::to_string(round));
    const std::string bytes = Announcement({expected.back()});
    service_->OnClientMessage(30001, bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  const std::string other = Announcement({"other"});
  service_->OnClientMessage(30002, other.data(), static_cast<unsigned>(other.size()));
  release = true;
  Drain();
  const auto& table = service_->remotePluginTable();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(30001).pluginIds, expected);
  EXPECT_EQ(table.at(30002).pluginIds, std::vector<std::string>({"other"}));
}

TEST_F(VPPluginServiceTest, BindsModulesFromThePluginFolderThenBesideTheProgramOnly) {
  folder_.addPlugin("good", "inplugin.so");
  folder_.addPlugin("good", "beside.so", true);
  folder_.addPlugin("noshutdown", "partial.so");
  folder_.addPlugin("good", "elsewhere.so", true);
  const std::filesystem::path plugins = folder_.pluginFolder();
  std::filesystem::create_directory(plugins / "sub");
  folder_.addPlugin("good", "sub/deeper.so");
  std::filesystem::create_symlink("inplugin.so", plugins / "inside-link.so");
  std::filesystem::create_symlink("sub/deeper.so", plugins / "deeper-link.so");
  std::filesystem::create_symlink("../elsewhere.so", plugins / "outside-link.so");
  std::filesystem::create_symlink(folder_.programFolder() / "elsewhere.so", plugins / "absolute-link.so");
  std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/libc.so.6", plugins / "system-link.so");
  std::filesystem::create_directory_symlink("..", plugins / "up");
  MakeService(modhost::kServerRole);
  struct Case {
    std::string name;
    int code;
  };
  const std::vector<Case> cases = {
      {"inplugin.so", modhost::kModuleBound},
      {"beside.so", modhost::kModuleBound},
      {"partial.so", modhost::kModuleEntryMissing},
      {"libc.so.6", modhost::kModuleNotLoaded},  // never through the system's search path
      {"absent.so", modhost::kModuleNotLoaded},
      {(plugins / "inplugin.so").string(), modhost::kModuleBound},
      // An absolute name is used as written, wherever it leads.
      {(plugins / ".." / "elsewhere.so").string(), modhost::kModuleBound},
      // A link that stays in its folder is followed.
      {"inside-link.so", modhost::kModuleBound},
      {"deeper-link.so", modhost::kModuleBound},
      // A link out of the folder is refused, also where the program's folder has the name.
      {"outside-link.so", modhost::kModuleNotLoaded},
      {"absolute-link.so", modhost::kModuleNotLoaded},
      {"system-link.so", modhost::kModuleNotLoaded},
      // A name with a folder in it is refused, whether it leads out or not.
      {"../beside.so", modhost::kModuleNotLoaded},
      {"../plugin/inplugin.so", modhost::kModuleNotLoaded},
      {"sub/deeper.so", modhost::kModuleNotLoaded},
      {"./inplugin.so", modhost::kModuleNotLoaded},
      {"up/beside.so", modhost::kModuleNotLoaded},
      {"..", modhost::kModuleNotLoaded},
  };
  for (const Case& c : cases) {
    int code = -1;
    OnPluginThread([&] { code = service_->LoadPluginModule(c.name); });
    EXPECT_EQ(code, c.code) << c.name;
  }
  // A library loaded already under another name is bound without an entry of its own.
  std::vector<std::string> entered;
  for (const auto& module : service_->moduleTable()) entered.push_back(module.first);
  EXPECT_EQ(entered, std::vector<std::string>({(plugins / ".." / "elsewhere.so").string(), "beside.so",
                                               "deeper-link.so", "inplugin.so"}));
}

// A module name is the name of one file: no "$" token in it is expanded into another path. Here the
// expansions of "$ORIGIN" would lead through a link out of the folder to a library of another kind.
TEST_F(VPPluginServiceTest, AModuleNameWithDollarTokensBindsTheFileOfThatName) {
  const std::filesystem::path plugins = folder_.pluginFolder();
  // "$ORIGIN" stands for the folder of the program that loads, this one: "a$ORIGIN" would become
  // "a/<that folder>", and "a" leads out to where a library of that path waits.
  const std::string origin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::filesystem::path outside = folder_.path("outside");
  const std::filesystem::path planted = outside / origin.substr(1);
  std::filesystem::create_directories(planted.parent_path());
  std::filesystem::copy_file(ks_testing::LibDir() / "modhost-test-plugins" / "libtestplugin_refuse.so", planted);
  const std::vector<std::string> names = {"a$ORIGIN", "b${ORIGIN}", "c$LIB", "d${LIB}", "e$PLATFORM",
                                          "f${PLATFORM}", (plugins / "g$ORIGIN").string()};
  for (const char* link : {"a", "b", "g"}) std::filesystem::create_directory_symlink(outside, plugins / link);
  for (const std::string& name : names) {
    folder_.addPlugin("good", std::filesystem::path(name).filename().string());
  }
  MakeService(modhost::kServerRole);
  for (const std::string& name : names) {
    int code = -1;
    OnPluginThread([&] { code = service_->LoadPluginModule(name); });
    EXPECT_EQ(code, modhost::kModuleBound) << name;
  }
  EXPECT_EQ(Count(folder_.log(), "good initialize"), static_cast<int>(names.size()));
  EXPECT_EQ(CountStartingWith(folder_.log(), "refuse "), 0) << "the library outside the folder was loaded";
}

// Each library is loaded through a descriptor of its file, and the system's loader then knows it by
// that descriptor's number: binding a library found already must not leave a number that another
// file, opened later, gets and is taken for that library.
TEST_F(VPPluginServiceTest, EachNameBindsItsOwnFileAsLibrariesAreFoundAgain) {
  const std::filesystem::path plugins = folder_.pluginFolder();
  folder_.addPlugin("good", "first.so");
  std::filesystem::create_symlink("first.so", plugins / "first-link.so");
  folder_.addPlugin("good", "mine.so");
  folder_.addPlugin("refuse", "second.so");
  folder_.addPlugin("noshutdown", "third.so");
  // A library this process loaded by itself is found through its file too.
  void* mine = dlopen((plugins / "mine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(mine, nullptr) << dlerror();
  MakeService(modhost::kServerRole);
  struct Step {
    std::string name;
    int code;
  };
  const std::vector<Step> steps = {
      {"first.so", modhost::kModuleBound},        {"first-link.so", modhost::kModuleBound},
      {"third.so", modhost::kModuleEntryMissing}, {"mine.so", modhost::kModuleBound},
      {"third.so", modhost::kModuleEntryMissing}, {"second.so", modhost::kModuleBound},
      {"first.so", modhost::kModuleBound},        {"third.so", modhost::kModuleEntryMissing},
  };
  std::size_t descriptors = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Step& step : steps) {
      int code = -1;
      OnPluginThread([&] { code = service_->LoadPluginModule(step.name); });
      EXPECT_EQ(code, step.code) << step.name << " in round " << round;
    }
    // Each library keeps one descriptor; binding them again opens no more.
    if (round == 0) descriptors = OpenDescriptors();
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Count(folder_.log(), "good initialize"), 8);
  EXPECT_EQ(Count(folder_.log(), "refuse initialize"), 2);
  std::vector<std::string> entered;
  for (const auto& module : service_->moduleTable()) entered.push_back(module.first);
  EXPECT_EQ(entered, std::vector<std::string>({"first.so", "second.so"}));
  dlclose(mine);
}

TEST_F(VPPluginServiceTest, AProgramPathThatCannotBeReadLoadsNothingFromTheWorkingFolder) {
  logging::LogCapture capture;
  std::string missing = (folder_.programFolder() / "no-such-link").string();
  modhost::PluginFolders folders = modhost::VPPLuginServiceWrapper::FoldersOfProgram(missing.c_str());
  EXPECT_TRUE(folders.pluginFolder.empty());
  EXPECT_TRUE(folders.programFolder.empty());
  EXPECT_EQ(capture.Count("the program's path cannot be read", logging::LOG_ERROR), 1);

  // A description file in the working folder must not stand in for the plug-in folder.
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("p1", "all", "a.so") + "</r>");
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.pluginFolder());
  service_ = base::MakeRefCounted<VPPluginService>(modhost::kServerRole, folders, channel_);
  service_->SetUpConnection(u"room");
  int code = LoadAll();
  std::filesystem::current_path(previous);
  EXPECT_EQ(code, modhost::kDescriptionsUnreadable);
}

TEST_F(VPPluginServiceTest, TheProgramsFoldersAreThePluginFolderBesideItAndItsOwn) {
  modhost::PluginFolders folders = modhost::VPPLuginServiceWrapper::FoldersOfProgram();
  std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(folders.programFolder, program);
  EXPECT_EQ(folders.pluginFolder, program + "plugin/");
}
