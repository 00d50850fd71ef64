// A server process and two client processes, each a copy of the test host with test plug-ins, joined
// through the inter-process library: the clients' announcements reach the server, broadcasts and
// events for one named client reach the right plug-ins, and a client's own events stay local.

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PluginFolder.h"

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
