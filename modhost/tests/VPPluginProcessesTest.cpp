// A server process and client processes, each a copy of the test host with test plug-ins, joined
// through the inter-process library: the clients' announcements reach the server, broadcasts and
// events for one named client reach the right plug-ins, and a client's own events stay local. Peers
// that speak to the library directly play minimal, hostile or short-lived peers.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PluginFolder.h"
#include "testing/BuildPaths.h"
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

// A peer of either role that speaks only the documented messages (support/MinimalPluginPeer.cpp).
ks_testing::ChildProcess StartMinimalPeer(const std::vector<std::string>& commands) {
  return ks_testing::ChildProcess((ks_testing::BinDir() / "modhost_minimal_peer").string(), commands);
}

struct PeerMessage {
  int source;
  std::string text;  // keys sorted, no spacing
};

// The messages a minimal peer reported; the other lines stay in lines.
std::vector<PeerMessage> TakeMessages(std::vector<std::string>& lines) {
  std::vector<PeerMessage> messages;
  std::vector<std::string> rest;
  for (std::string& line : lines) {
    if (line.rfind("message ", 0) != 0) {
      rest.push_back(std::move(line));
      continue;
    }
    const std::size_t space = line.find(' ', 8);
    messages.push_back({std::atoi(line.substr(8, space - 8).c_str()), line.substr(space + 1)});
  }
  lines = std::move(rest);
  return messages;
}

int CountText(const std::vector<PeerMessage>& messages, const std::string& text) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                         [&](const PeerMessage& message) { return message.text == text; }));
}

// A server's event as a minimal peer reports it: the five documented members and nothing else.
std::string EventText(unsigned eventId, const std::string& pluginId, unsigned wparam, unsigned lparam) {
  return "{\"plugin_event_id\":" + std::to_string(eventId) + ",\"plugin_event_lparam\":" + std::to_string(lparam) +
         ",\"plugin_event_wparam\":" + std::to_string(wparam) + ",\"plugin_id\":\"" + pluginId +
         "\",\"plugin_server_msg_id\":256}";
}

// One library that serves a plug-in of each base: h1 for the server, r1 for clients, x1 for both.
void AddPluginOfEachBase(PluginFolder& folder) {
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("h1", "hall", "libgood.so") +
                           PluginElement("r1", "render", "libgood.so") + PluginElement("x1", "all", "libgood.so") +
                           "</r>");
}

int ReadId(const std::string& path) {
  std::ifstream file(path);
  int id = 0;
  file >> id;
  return id;
}

}  // namespace

TEST(VPPluginProcesses, ServerReachesAnnouncedClientsAndOneNamedClient) {
  PluginFolder folder;
  AddPluginOfEachBase(folder);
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

// Minimal peers of both roles beside ours. Our server: a minimal client that announces once still
// hears its broadcasts 30 s after, twice the 15 s in which a client that did not announce again used
// to be forgotten; one that never announces is still sent the events for its id and for every
// client, and no broadcast. Our client: it announces once to a minimal server, which keeps it, and
// its plug-ins take that server's events. No message of ours carries a member that the peers do not
// know of.
TEST(VPPluginProcesses, MinimalPeersOfBothRolesAndOursHearEachOtherLongAfterOneAnnouncement) {
  constexpr std::chrono::seconds kLongAfter { 30 };
  PluginFolder folder;
  AddPluginOfEachBase(folder);
  const std::string ourServer = "modhost-ours-" + std::to_string(getpid());
  const std::string minimalServer = "modhost-minimal-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };

  auto server = folder.startHost({"initsave", "1", ourServer, at("server.id"), "await", at("quiet.id"),
                                  "broadcastuntil", "7", at("once.got7"), "end",
                                  "sendto", at("quiet.id"), "-", "9", "3", "4",
                                  "send", "-1", "-", "10", "0", "0",
                                  "await", at("late"), "broadcastuntil", "8", at("once.got8"), "end",
                                  "await", at("done"), "uninit"},
                                 "server");
  auto once = StartMinimalPeer({"await", at("server.id"), "connect", "2", ourServer, "announce", "p1,p2",
                                "awaitevent", "7", "touch", at("once.got7"), "awaitevent", "10",
                                "awaitevent", "8", "touch", at("once.got8"), "await", at("done"), "report"});
  auto quiet = StartMinimalPeer({"await", at("server.id"), "connect", "2", ourServer, "saveid", at("quiet.id"),
                                 "awaitevent", "9", "awaitevent", "10", "await", at("done"), "report"});
  auto theirs = StartMinimalPeer({"connect", "1", minimalServer, "saveid", at("theirs.id"), "awaitannouncement",
                                  "event", "0", "-", "7", "1", "2", "await", at("client.id"),
                                  "eventto", at("client.id"), "R1", "9", "3", "4", "await", at("done"), "report"});
  auto client = folder.startHost({"await", at("theirs.id"), "initsave", "2", minimalServer, at("client.id"),
                                  "awaitlog", "event r1 7 ", "awaitlog", "event r1 9 ", "touch", at("client.got"),
                                  "await", at("done"), "uninit"},
                                 "client");

  // The minimal client's announcement was taken by then.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("once.got7")); }, kStepDeadline));
  const auto heard = std::chrono::steady_clock::now();
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("client.got")); }, kStepDeadline));
  // Nothing is to change meanwhile: the time itself is what is tested.
  std::this_thread::sleep_until(heard + kLongAfter);
  std::ofstream(at("late")) << "1";
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return std::filesystem::exists(at("once.got8")); }, kStepDeadline));
  std::ofstream(at("done")) << "1";

  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "await 1", "broadcastuntil 1", "sendto 1",
                                                     "send 1", "await 1", "broadcastuntil 1", "await 1", "uninit 1"));
  auto onceLines = folder.finishHost(once);
  auto quietLines = folder.finishHost(quiet);
  auto theirsLines = folder.finishHost(theirs);
  EXPECT_THAT(folder.finishHost(client), ElementsAre("await 1", "initsave 1 id", "awaitlog 1", "awaitlog 1",
                                                     "await 1", "uninit 1"));
  const auto onceHeard = TakeMessages(onceLines);
  const auto quietHeard = TakeMessages(quietLines);
  const auto theirsHeard = TakeMessages(theirsLines);
  EXPECT_THAT(onceLines, ElementsAre("await 1", "connect 1", "announce 1", "awaitevent 1", "touch 1", "awaitevent 1",
                                     "awaitevent 1", "touch 1", "await 1", "report 1"));
  EXPECT_THAT(quietLines, ElementsAre("await 1", "connect 1", "saveid 1", "awaitevent 1", "awaitevent 1", "await 1",
                                      "report 1"));

  // Our server's events, each with the documented members alone.
  const std::string seven = EventText(7, "", 0, 0);
  const std::string eight = EventText(8, "", 0, 0);
  const std::string nine = EventText(9, "", 3, 4);
  const std::string ten = EventText(10, "", 0, 0);
  for (const PeerMessage& message : onceHeard) EXPECT_THAT(message.text, ::testing::AnyOf(seven, eight, ten));
  EXPECT_GE(CountText(onceHeard, eight), 1);
  EXPECT_EQ(CountText(onceHeard, ten), 1);
  ASSERT_EQ(quietHeard.size(), 2u);
  EXPECT_EQ(quietHeard[0].text, nine);
  EXPECT_EQ(quietHeard[1].text, ten);

  // Our client's one announcement, with the documented members alone, and the minimal server's table.
  const int clientId = ReadId(at("client.id"));
  EXPECT_THAT(theirsLines, Contains("table " + std::to_string(clientId) + " r1,x1"));
  ASSERT_EQ(theirsHeard.size(), 1u);
  EXPECT_EQ(theirsHeard[0].source, clientId);
  EXPECT_EQ(theirsHeard[0].text, "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[\"r1\",\"x1\"]}");
  // The minimal server's events reached our client's plug-ins: the broadcast all, the named one its own.
  auto clientLog = folder.log("client");
  EXPECT_THAT(clientLog, Contains("good event r1 7 1 2"));
  EXPECT_THAT(clientLog, Contains("good event x1 7 1 2"));
  EXPECT_EQ(Count(clientLog, "good event r1 9 3 4"), 1);
  EXPECT_FALSE(AnyContains(clientLog, "event x1 9 "));
}

// Any client of the same user can send an event to every other client, as the server does.
TEST(VPPluginProcesses, AnEventFromAnotherClientReachesThePlugins) {
  PluginFolder folder;
  folder.addPlugin("good", "libgood.so");
  folder.writeDescriptions("<r>" + PluginElement("r1", "render", "libgood.so") + "</r>");
  const std::string name = "modhost-other-" + std::to_string(getpid());
  auto at = [&](const char* file) { return folder.path(file).string(); };

  auto server = folder.startHost({"initsave", "1", name, at("server.id"), "broadcastuntil", "7", at("c1.got7"),
                                  at("c2.got7"), "end", "await", at("c1.done"), "uninit"},
                                 "server");
  auto first = folder.startHost({"await", at("server.id"), "initsave", "2", name, at("c1.id"),
                                 "awaitlog", "event r1 7 ", "touch", at("c1.got7"),
                                 "awaitlog", "event r1 99 ", "touch", at("c1.done"), "uninit"},
                                "c1");
  auto second = folder.startHost({"await", at("server.id"), "initsave", "2", name, at("c2.id"),
                                  "awaitlog", "event r1 7 ", "touch", at("c2.got7"), "await", at("c1.got7"),
                                  "rawsend", "-1", EventText(99, "", 5, 6), "await", at("c1.done"), "uninit"},
                                 "c2");

  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "broadcastuntil 1", "await 1", "uninit 1"));
  EXPECT_THAT(folder.finishHost(first), ElementsAre("await 1", "initsave 1 id", "awaitlog 1", "awaitlog 1", "uninit 1"));
  EXPECT_THAT(folder.finishHost(second), ElementsAre("await 1", "initsave 1 id", "awaitlog 1", "await 1",
                                                     "rawsend 0", "await 1", "uninit 1"));
  EXPECT_EQ(Count(folder.log("c1"), "good event r1 99 5 6"), 1);
  EXPECT_FALSE(AnyContains(folder.log("c2"), " 99 "));  // not back to its sender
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
                                   "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[\"z\"]}",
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

// Clients that come one after another, each announcing more ids than the server keeps and leaving:
// the server is not told that a client went and keeps its entry, but no more of it than the cap
// (1,024 ids of 256 bytes, about 0.7 MB), and nothing else of the announcement.
TEST(VPPluginProcesses, ClientsThatComeAndGoCostTheServerNoMoreThanTheirCappedEntries) {
  constexpr int kAnnouncedIds = 4000;  // the bounds of one announcement allow 4,103
#if defined(__SANITIZE_THREAD__)
  // The sanitizer reads an announcement slowly, and its shadow of what the server holds comes on
  // top: the server grew by about 80 MB here.
  constexpr int kClients = 10;
  constexpr std::uint64_t kMostGrowthPerClient = 4ull << 20;
  constexpr std::uint64_t kMostOtherGrowth = 96ull << 20;
#elif defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow and quarantine come on top: the server grew by about 60 MB here.
  constexpr int kClients = 20;
  constexpr std::uint64_t kMostGrowthPerClient = 3ull << 19;
  constexpr std::uint64_t kMostOtherGrowth = 56ull << 20;
#else
  // The server grew by about 0.8 MB a client here; with every id kept, by 2.8 MB.
  constexpr int kClients = 40;
  constexpr std::uint64_t kMostGrowthPerClient = 1ull << 20;
  constexpr std::uint64_t kMostOtherGrowth = 16ull << 20;
#endif
  PluginFolder folder;
  ShortenQuarantine(folder);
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
  auto churn = folder.startHost({"churn", name, std::to_string(kClients), std::to_string(kAnnouncedIds), "256",
                                 "touch", at("churn.done")},
                                "churn");
  std::uint64_t most = before;
  EXPECT_TRUE(ks_testing::WaitUntil([&] {
    most = std::max(most, MemoryBytes(server.pid(), "VmRSS"));
    return std::filesystem::exists(at("churn.done"));
  }, kStepDeadline));

  EXPECT_THAT(folder.finishHost(churn), ElementsAre("churn 1"));
  EXPECT_THAT(folder.finishHost(server), ElementsAre("initsave 1 id", "broadcastuntil 1", "uninit 1"));
  EXPECT_LT(most - before, kClients * kMostGrowthPerClient + kMostOtherGrowth) << "from " << before << " to " << most;
}
