// A server process and client processes, each a copy of the test host with test plug-ins, joined
// through the inter-process library: the clients' announcements reach the server, broadcasts and
// events for one named client reach the right plug-ins, and a client's own events stay local. Peers
// that speak to the library directly play hostile or short-lived clients.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PluginFolder.h"
#include "testing/WaitUntil.h"

using modhost_testing::PluginElement;
using modhost_testing::PluginFolder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A field of /proc/<pid>/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
std::uint64_t MemoryBytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// Freed memory waits in AddressSanitizer's quarantine, 256 MiB by default: it is not the server's.
void ShortenQuarantine(PluginFolder& folder) {
#if defined(__SANITIZE_ADDRESS__)
  const char* options = std::getenv("ASAN_OPTIONS");
  folder.setEnv("ASAN_OPTIONS", std::string(options ? options : "") + ":quarantine_size_mb=16");
#else
  (void)folder;
#endif
}

constexpr std::chrono::seconds kStepDeadline { 120 };

}  // namespace

TEST(VPPluginProcesses, ServerReachesAnnouncedClientsAndOneNamedClient) {
  PluginFolder folder;
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("h1", "hall", "libgood.so") +
                           PluginElement("r1", "render", "libgood.so") + PluginElement("x1", "all", "libgood.so") +
                           "</r>");
  const std::string name = "modhost-test-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };

  auto server = folder.startHost({"initsave", "1", name, at("server.id"),
                                  "broadcastuntil", "7", at("c1.got7"), at("c2.got7"), "end",
                                  "sendto", at("c1.id"), "R1", "9", "3", "4",
                                  "await", at("c1.got9"),
                                  "send", "0", "-", "11", "0", "0",
                                  "await", at("c1.done"), "await", at("c2.done"), "uninit"},
                                 "server");
  auto client = [&](const char* self) {
    std::string me = self;
    std::vector<std::string> commands = {"await", at("server.id"), "initsave", "2", name, at((me + ".id").c_str()),
                                         "send", "0", "-", "5", "0", "0",
                                         "awaitlog", "event r1 7 ", "touch", at((me + ".got7").c_str())};
    if (me == "c1") {
      commands.insert(commands.end(), {"awaitlog", "event r1 9 ", "touch", at("c1.got9")});
    }
    commands.insert(commands.end(), {"awaitlog", "event r1 11 ", "touch", at((me + ".done").c_str()), "uninit"});
    return folder.startHost(commands, me);
  };
  auto first = client("c1");
  auto second = client("c2");

  auto serverOutput = folder.finishHost(server);
  auto firstOutput = folder.finishHost(first);
  auto secondOutput = folder.finishHost(second);
  EXPECT_THAT(serverOutput, ElementsAre("initsave 1 id", "broadcastuntil 1", "sendto 1", "await 1", "send 1",
                                        "await 1", "await 1", "uninit 1"));
  EXPECT_THAT(firstOutput, ElementsAre("await 1", "initsave 1 id", "send 1", "awaitlog 1", "awaitlog 1",
                                       "awaitlog 1", "uninit 1"));
  EXPECT_THAT(secondOutput, ElementsAre("await 1", "initsave 1 id", "send 1", "awaitlog 1", "awaitlog 1", "uninit 1"));

  auto serverLog = folder.log("server");
  auto firstLog = folder.log("c1");
  auto secondLog = folder.log("c2");
  // Broadcasts reach the server's own plug-ins and every plug-in of both clients.
  EXPECT_THAT(serverLog, Contains("good event h1 7 0 0"));
  EXPECT_THAT(serverLog, Contains("good event x1 11 0 0"));
  for (const auto* log : {&firstLog, &secondLog}) {
    EXPECT_THAT(*log, Contains("good event r1 7 0 0"));
    EXPECT_THAT(*log, Contains("good event x1 7 0 0"));
    EXPECT_EQ(Count(*log, "good event x1 11 0 0"), 1);
    EXPECT_FALSE(AnyContains(*log, "event h1"));
  }
  // The named event reaches the named plug-in of the named client alone, and never the server.
  EXPECT_EQ(Count(firstLog, "good event r1 9 3 4"), 1);
  EXPECT_FALSE(AnyContains(firstLog, "event x1 9 "));
  EXPECT_FALSE(AnyContains(secondLog, " 9 3 4"));
  EXPECT_FALSE(AnyContains(serverLog, " 9 3 4"));
  // A client's own event stays in that client.
  EXPECT_THAT(firstLog, Contains("good event r1 5 0 0"));
  EXPECT_THAT(secondLog, Contains("good event x1 5 0 0"));
  EXPECT_FALSE(AnyContains(serverLog, " 5 0 0"));
}

// Any client can send to every other client; an event counts only when it comes from the server,
// which alone knows the key that each client announced to it.
TEST(VPPluginProcesses, AnEventForgedByAnotherClientReachesNoPlugin) {
  PluginFolder folder;
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("r1", "render", "libgood.so") + "</r>");
  const std::string name = "modhost-forge-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };
  const std::string event = "{\"plugin_server_msg_id\":256,\"plugin_id\":\"\",\"plugin_event_wparam\":0,"
                            "\"plugin_event_lparam\":0,\"plugin_event_id\":";

  auto server = folder.startHost({"initsave", "1", name, at("server.id"), "broadcastuntil", "7", at("c1.got7"),
                                  at("c2.got7"), "end", "await", at("c1.done"), "uninit"},
                                 "server");
  auto first = folder.startHost({"await", at("server.id"), "initsave", "2", name, at("c1.id"), "rawlisten", name,
                                 "awaitlog", "event r1 7 ", "touch", at("c1.got7"),
                                 "awaitraw", "plugin_event_id\":99", "awaitraw", "plugin_event_id\":98",
                                 "send", "0", "-", "12", "0", "0", "awaitlog", "event r1 12 ",
                                 "touch", at("c1.done"), "rawclose", "uninit"},
                                "c1");
  auto second = folder.startHost({"await", at("server.id"), "initsave", "2", name, at("c2.id"),
                                  "awaitlog", "event r1 7 ", "touch", at("c2.got7"), "await", at("c1.got7"),
                                  "rawsend", "-1", event + "99}",
                                  "rawsend", "-1", event + "98,\"plugin_client_key\":\"0123456789abcdef0123456789abcdef\"}",
                                  "await", at("c1.done"), "uninit"},
                                 "c2");

  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "broadcastuntil 1", "await 1", "uninit 1"));
  EXPECT_THAT(folder.finishHost(first), ElementsAre("await 1", "initsave 1 id", "rawlisten 1", "awaitlog 1",
                                                    "awaitraw 1", "awaitraw 1", "send 1", "awaitlog 1",
                                                    "rawclose 0", "uninit 1"));
  EXPECT_THAT(folder.finishHost(second), ElementsAre("await 1", "initsave 1 id", "awaitlog 1", "await 1",
                                                     "rawsend 0", "rawsend 0", "await 1", "uninit 1"));
  // The forged events reached the client (its own listener saw them) and no plug-in of it; the
  // event sent after them in the client itself came through.
  auto log = folder.log("c1");
  EXPECT_FALSE(AnyContains(log, " 99 "));
  EXPECT_FALSE(AnyContains(log, " 98 "));
  EXPECT_THAT(log, Contains("good event r1 12 0 0"));
}

// A client that sends one huge message of unclosed nesting (not even JSON) costs the server no more
// than the inter-process library's own copies of it, and the server goes on serving: the same
// client's announcement after it is taken, and the server's events reach it.
TEST(VPPluginProcesses, AHugeNestingFromAClientLeavesTheServerSmallAndServing) {
#if defined(__SANITIZE_THREAD__)
  // The sanitizer copies slowly, and its shadow of every byte the library holds counts too: the
  // copies cost the server about eleven times the message here.
  constexpr std::uint64_t kMessageBytes = 8ull << 20;
  constexpr std::uint64_t kMostGrowth = 16 * kMessageBytes;
#elif defined(__SANITIZE_ADDRESS__)
  // The sanitizer copies slowly; its shadow and quarantine come on top of the copies.
  constexpr std::uint64_t kMessageBytes = 32ull << 20;
  constexpr std::uint64_t kMostGrowth = 4 * kMessageBytes;
#else
  constexpr std::uint64_t kMessageBytes = 100ull << 20;
  constexpr std::uint64_t kMostGrowth = 3 * kMessageBytes;
#endif
  PluginFolder folder;
  ShortenQuarantine(folder);
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("h1", "hall", "libgood.so") + "</r>");
  const std::string name = "modhost-huge-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };

  auto server = folder.startHost({"initsave", "1", name, at("server.id"), "broadcastuntil", "7", at("raw.got"),
                                  "end", "await", at("measured"), "uninit"},
                                 "server");
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("server.id")); }, kStepDeadline));
  const std::uint64_t before = MemoryBytes(server.pid(), "VmRSS");
  ASSERT_GT(before, 0u);
  auto hostile = folder.startHost({"rawlisten", name, "rawsendbig", "10000", std::to_string(kMessageBytes), "[",
                                   "rawsend", "10000",
                                   "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[\"z\"],"
                                   "\"plugin_client_key\":\"k\"}",
                                   "awaitraw", "plugin_server_msg_id", "touch", at("raw.got"),
                                   "await", at("measured"), "rawclose"},
                                  "hostile");
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("raw.got")); }, kStepDeadline));
  const std::uint64_t peak = MemoryBytes(server.pid(), "VmHWM");
  std::ofstream(at("measured")) << "1";

  EXPECT_THAT(folder.finishHost(hostile),
              ElementsAre("rawlisten 1", "rawsendbig 0", "rawsend 0", "awaitraw 1", "await 1", "rawclose 0"));
  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "broadcastuntil 1", "await 1", "uninit 1"));
  EXPECT_THAT(folder.log("server"), Contains("good event h1 7 0 0"));
  // The library reads the message and hands its listeners a copy: a few times the message at most,
  // where a tree built of it took forty.
  EXPECT_LT(peak - before, kMostGrowth) << "from " << before << " to " << peak;
}

// Clients that come one after another, each announcing 1,024 ids of 256 bytes and leaving: the server
// forgets each one that has gone, so that its memory stays where a few of them put it. Each client
// kept would cost it about 0.7 MB.
TEST(VPPluginProcesses, ClientsThatComeAndGoLeaveTheServerFlat) {
#if defined(__SANITIZE_THREAD__)
  // The sanitizers work slowly, and their own bookkeeping takes 20 to 40 MB here: 40 clients kept
  // would take about 200 MB under ThreadSanitizer, 80 about 120 MB under AddressSanitizer. Under
  // ThreadSanitizer the server takes a quarter of a second to read one announcement: the clients
  // announce less often, so as not to outrun it, and more of them are known at a time.
  constexpr int kClients = 40;
  constexpr std::uint64_t kMostGrowth = 96ull << 20;
  constexpr const char* kReannounceMs = "500";
#elif defined(__SANITIZE_ADDRESS__)
  constexpr int kClients = 80;
  constexpr std::uint64_t kMostGrowth = 96ull << 20;
  constexpr const char* kReannounceMs = "100";
#else
  constexpr int kClients = 300;  // all kept would take about 200 MB
  constexpr std::uint64_t kMostGrowth = 48ull << 20;
  constexpr const char* kReannounceMs = "100";
#endif
  PluginFolder folder;
  ShortenQuarantine(folder);
  folder.setEnv("MODHOST_TEST_REANNOUNCE_MS", kReannounceMs);
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("h1", "hall", "libgood.so") + "</r>");
  const std::string name = "modhost-churn-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };

  auto server = folder.startHost({"initsave", "1", name, at("server.id"), "broadcastuntil", "7", at("churn.done"),
                                  "end", "uninit"},
                                 "server");
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("server.id")); }, kStepDeadline));
  const std::uint64_t before = MemoryBytes(server.pid(), "VmRSS");
  ASSERT_GT(before, 0u);
  auto churn = folder.startHost({"churn", name, std::to_string(kClients), "1024", "256", "touch", at("churn.done")},
                                "churn");
  std::uint64_t most = before;
  EXPECT_TRUE(ks_testing::WaitUntil([&] {
    most = std::max(most, MemoryBytes(server.pid(), "VmRSS"));
    return std::filesystem::exists(at("churn.done"));
  }, kStepDeadline));

  EXPECT_THAT(folder.finishHost(churn), ElementsAre("churn 1"));
  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "broadcastuntil 1", "uninit 1"));
  EXPECT_LT(most - before, kMostGrowth) << "from " << before << " to " << most;
}
