// One server and several clients, each a real process running liblinkcore.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/ChannelHarness.h"
#include "support/ServicePeerProcess.h"
#include "support/ServiceProtocol.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace {

using linkcore_testing::MessageLine;
using ks_testing::ChildProcess;
using linkcore_testing::ServicePeerProcess;

constexpr int kServerTarget = 10000;
constexpr int kEveryClient = -1;
constexpr int kQuietMs = 300;

class ServiceProcessTest : public ::testing::Test {
 protected:
  // Starts the server and two clients A and B, in this order.
  void ConnectAll() {
    auto server_id = server.Connect(1, name);
    ASSERT_TRUE(server_id);
    s = *server_id;
    auto a_id = a.Connect(2, name);
    ASSERT_TRUE(a_id);
    ida = *a_id;
    auto b_id = b.Connect(2, name);
    ASSERT_TRUE(b_id);
    idb = *b_id;
  }

  ks_testing::TempHome home;
  std::string name = linkcore_testing::UniqueName("svc");
  ServicePeerProcess server;
  ServicePeerProcess a;
  ServicePeerProcess b;
  int s = 0, ida = 0, idb = 0;
};

TEST_F(ServiceProcessTest, IdsFollowTheServerPidInConnectOrder) {
  ConnectAll();
  EXPECT_EQ(s, server.process().pid() + 10000);
  EXPECT_EQ(ida, s + 1);
  EXPECT_EQ(idb, s + 2);
}

TEST_F(ServiceProcessTest, RoutesAddressedBroadcastAndServerMessages) {
  ConnectAll();
  struct Case {
    ServicePeerProcess* sender;
    int target;
    std::string text;
    std::vector<ServicePeerProcess*> receivers;
  };
  std::vector<Case> cases = {
    { &a, idb, "a-to-b", { &b } },
    { &a, kEveryClient, "a-to-all", { &b } },
    { &a, kServerTarget, "a-to-server", { &server } },
    { &server, ida, "server-to-a", { &a } },
    { &server, kEveryClient, "server-to-all", { &a, &b } },
    { &b, ida, "b-to-a", { &a } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(c.sender->Send(c.target, c.text), 0);
    int source = c.sender == &server ? s : (c.sender == &a ? ida : idb);
    for (ServicePeerProcess* receiver : c.receivers) EXPECT_EQ(receiver->NextMessage(), MessageLine(source, c.text));
  }
  // Nobody else heard anything: the next message each one sees is the marker sent to it now.
  for (auto* peer : { &server, &a, &b }) {
    int target = peer == &server ? kServerTarget : (peer == &a ? ida : idb);
    ServicePeerProcess* sender = peer == &a ? &b : &a;
    int source = sender == &a ? ida : idb;
    ASSERT_EQ(sender->Send(target, "marker"), 0);
    EXPECT_EQ(peer->NextMessage(), MessageLine(source, "marker"));
  }
}

TEST_F(ServiceProcessTest, TargetsThatNameNoClientReachNobody) {
  ConnectAll();
  EXPECT_EQ(a.Send(s, "to-real-server-id"), 0);  // the server's own id names no client
  EXPECT_EQ(a.Send(ida, "to-self"), 0);           // refused silently
  EXPECT_EQ(server.Send(s, "server-to-self"), 0);  // refused silently
  EXPECT_EQ(server.Send(s + 99, "nobody"), 0);
  ASSERT_EQ(b.Send(ida, "marker"), 0);
  EXPECT_EQ(a.NextMessage(), MessageLine(idb, "marker"));
  ASSERT_EQ(b.Send(kServerTarget, "marker"), 0);
  EXPECT_EQ(server.NextMessage(), MessageLine(idb, "marker"));
  EXPECT_FALSE(b.NextMessage(kQuietMs));
}

TEST_F(ServiceProcessTest, KeepsOrderPerSender) {
  ConnectAll();
  constexpr int kCount = 300;
  a.Burst(idb, kCount);
  server.Burst(idb, kCount);
  int next_from_a = 0, next_from_server = 0;
  for (int i = 0; i < 2 * kCount; ++i) {
    auto line = b.NextMessage();
    ASSERT_TRUE(line) << "after " << i;
    int source = std::stoi(line->substr(0, line->find(' ')));
    std::string text = line->substr(line->rfind(' ') + 1);
    if (source == ida) {
      ASSERT_EQ(text, std::to_string(next_from_a++));
    } else {
      ASSERT_EQ(source, s);
      ASSERT_EQ(text, std::to_string(next_from_server++));
    }
  }
}

TEST_F(ServiceProcessTest, CarriesABigMessageWhole) {
  ConnectAll();
  constexpr unsigned int kSize = 3 * 1024 * 1024 + 5;
  std::vector<char> data(kSize);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = linkcore_testing::PatternByte(i);
  std::string expected = linkcore_testing::Describe(data.data(), data.size());
  ASSERT_EQ(a.SendBig(kServerTarget, kSize), 0);
  EXPECT_EQ(server.NextMessage(), std::to_string(ida) + " " + std::to_string(kSize) + " " + expected);
  ASSERT_EQ(server.SendBig(idb, kSize), 0);
  EXPECT_EQ(b.NextMessage(), std::to_string(s) + " " + std::to_string(kSize) + " " + expected);
}

TEST_F(ServiceProcessTest, ServerKeepsServingWhenAClientIsKilledMidStream) {
  ConnectAll();
  constexpr int kBurst = 20000;
  a.Command("burst " + std::to_string(idb) + " " + std::to_string(kBurst));
  ASSERT_TRUE(b.NextMessage());
  a.process().kill();
  a.process().wait(std::chrono::seconds(10));
  ASSERT_EQ(server.Send(kEveryClient, "after-kill"), 0);
  for (int seen = 0; seen <= kBurst; ++seen) {
    auto line = b.NextMessage();
    ASSERT_TRUE(line);
    if (*line == MessageLine(s, "after-kill")) break;
  }
  ServicePeerProcess c;
  auto idc = c.Connect(2, name);
  ASSERT_TRUE(idc);
  EXPECT_EQ(*idc, s + 3);
  ASSERT_EQ(c.Send(idb, "from-c"), 0);
  for (int seen = 0; seen <= kBurst; ++seen) {
    auto line = b.NextMessage();
    ASSERT_TRUE(line);
    if (*line == MessageLine(*idc, "from-c")) break;
  }
}

TEST_F(ServiceProcessTest, ClientsHearStatus255WhenTheServerDies) {
  ConnectAll();
  server.process().kill();
  EXPECT_TRUE(a.WaitForLine("status 255"));
  EXPECT_TRUE(b.WaitForLine("status 255"));
  // Sends still answer 0: delivery is never reported.
  EXPECT_EQ(a.Send(idb, "into-the-void"), 0);
  EXPECT_EQ(a.ShutDown(), 0);
}

TEST_F(ServiceProcessTest, ConnectToASilentServerFailsWithinItsBudgetAndTheLibraryStillWorks) {
  // A channel server that says hello and then answers nothing.
  ChildProcess silent((ks_testing::BinDir() / "linkcore_channel_peer").string(), { "server", name });
  ASSERT_TRUE(silent.waitForLine("opening", std::chrono::seconds(10)));
  EXPECT_FALSE(a.Connect(2, name));
  silent.kill();
  silent.wait(std::chrono::seconds(10));
  ASSERT_TRUE(server.Connect(1, name));
  auto ida_now = a.Connect(2, name);
  ASSERT_TRUE(ida_now);
  ASSERT_EQ(a.Send(kServerTarget, "works"), 0);
  EXPECT_EQ(server.NextMessage(), MessageLine(*ida_now, "works"));
}

TEST_F(ServiceProcessTest, ASecondServerOfTheSameNameIsRefused) {
  ASSERT_TRUE(server.Connect(1, name));
  EXPECT_FALSE(a.Connect(1, name));
}

TEST_F(ServiceProcessTest, ListenerMayNotStopTheLibraryFromTheCallbackThread) {
  ConnectAll();
  a.Command("shutdown-from-listener");
  ASSERT_TRUE(a.WaitForLine("armed"));
  ASSERT_EQ(b.Send(ida, "first"), 0);
  EXPECT_EQ(a.WaitForLine("listener-shutdown "), "listener-shutdown -1");
  ASSERT_EQ(b.Send(ida, "second"), 0);
  EXPECT_EQ(a.NextMessage(), MessageLine(idb, "second"));
  EXPECT_EQ(a.ShutDown(), 0);
}

}  // namespace
