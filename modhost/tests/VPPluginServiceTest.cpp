// The service inside the test process, with a recording stand-in for the inter-process library so
// that what the roles send can be read back byte for byte.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modhost/VPPLuginServiceWrapper.h"
#include "modhost/VPPluginService.h"
#include "support/PluginFolder.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LogCapture.h"
#include "vpcommon/VPJsonObject.h"

using modhost::PluginChannel;
using modhost::PluginChannelListener;
using modhost::VPPluginService;
using modhost_testing::PluginElement;
using modhost_testing::PluginFolder;

namespace {

constexpr std::int64_t kTaskWaitMs = 10000;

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
      service_->OnServerMessage(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    Drain();
  }

  static std::string Announcement(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "\"" : ",\"") + id + "\"";
    return "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[" + list + "]}";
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

TEST_F(VPPluginServiceTest, ClientAnnouncesWhatItLoadedWithATerminatedText) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + PluginElement("h1", "hall", "a.so") +
                            PluginElement("x1", "all", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  EXPECT_EQ(LoadAll(), modhost::kPluginsLoaded);
  auto sent = channel_.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, modhost::kServerCommunicationID);
  EXPECT_EQ(sent[0].bytes, Announcement({"r1", "x1"}) + std::string(1, '\0'));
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
  EXPECT_EQ(sent[0].bytes.back(), '\0');
  vp::VPJsonObject message;
  ASSERT_TRUE(message.jsonParse(sent[0].bytes.c_str()));
  std::string id = "x";
  unsigned value = 0;
  EXPECT_TRUE(message.root().get("plugin_id").asString(&id));
  EXPECT_EQ(id, "");
  EXPECT_TRUE(message.root().get("plugin_server_msg_id").asUInt(&value));
  EXPECT_EQ(value, 256u);
  EXPECT_EQ(service_->remotePluginTable().at(30002), std::vector<std::string>({"r1", "r2"}));
  EXPECT_EQ(service_->remotePluginTable().count(30003), 0u);
}

TEST_F(VPPluginServiceTest, TargetedEventsGoToThatClientAloneAndNeverFromAClient) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("x1", "all", "a.so") + "</r>");
  MakeService(modhost::kServerRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  OnPluginThread([&] { service_->SendMessageToPlugin(30005, "X1", 65537, 3, 4); });
  auto sent = channel_.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, 30005);
  EXPECT_TRUE(Events().empty());

  MakeService(modhost::kClientRole);
  channel_.TakeSent();
  OnPluginThread([&] { service_->SendMessageToPlugin(30005, "", 1, 0, 0); });
  EXPECT_TRUE(channel_.TakeSent().empty());
}

TEST_F(VPPluginServiceTest, ClientDeliversReceivedEventsByIdWithoutATerminatorInTheBytes) {
  folder_.addPlugin("good", "a.so");
  folder_.writeDescriptions("<r>" + PluginElement("r1", "render", "a.so") + PluginElement("r2", "all", "a.so") + "</r>");
  MakeService(modhost::kClientRole);
  ASSERT_EQ(LoadAll(), modhost::kPluginsLoaded);
  const std::string named =
      "{\"plugin_server_msg_id\":256,\"plugin_event_id\":65537,\"plugin_id\":\"R2\",\"plugin_event_wparam\":"
      "4000000000,\"plugin_event_lparam\":9}";
  Receive(false, 10000, named);  // exactly the JSON bytes: nothing after them may be read
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,\"plugin_event_id\":5}" + std::string(1, '\0') + "junk");
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,\"plugin_event_id\":6,\"plugin_id\":\"nobody\"}");
  Receive(false, 10000, "{\"plugin_server_msg_id\":255,\"plugin_event_id\":8}");
  Receive(false, 10000, "{\"plugin_server_msg_id\":256,");
  EXPECT_EQ(Events(), std::vector<std::string>({"good event r2 1 4000000000 9", "good event r1 5 0 0",
                                                "good event r2 5 0 0"}));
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
  Receive(true, 30001, Announcement(ids));
  const auto& table = service_->remotePluginTable();
  ASSERT_EQ(table.at(30001).size(), modhost::kMaxRemotePluginIds);
  EXPECT_EQ(table.at(30001)[0], std::string(modhost::kMaxRemotePluginIdLength, 'k'));
  EXPECT_EQ(table.at(30001)[1], "id0");
  EXPECT_EQ(table.at(30001)[2], "id1");
}

TEST_F(VPPluginServiceTest, BindsModulesFromThePluginFolderThenBesideTheProgramOnly) {
  folder_.addPlugin("good", "inplugin.so");
  folder_.addPlugin("good", "beside.so", true);
  folder_.addPlugin("noshutdown", "partial.so");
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
      {(folder_.pluginFolder() / "inplugin.so").string(), modhost::kModuleBound},
  };
  for (const Case& c : cases) {
    int code = -1;
    OnPluginThread([&] { code = service_->LoadPluginModule(c.name); });
    EXPECT_EQ(code, c.code) << c.name;
  }
  EXPECT_EQ(service_->moduleTable().size(), 2u);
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
