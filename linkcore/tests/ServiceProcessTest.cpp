// One server and several clients, each a real process running liblinkcore.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "VPIPC.h"
#include "kernel/TextConversion.h"
#include "pipe/PipeApi.h"
#include "support/ChannelHarness.h"
#include "support/ProgramCopyForOthers.h"
#include "support/ResidentSize.h"
#include "support/ServicePeerProcess.h"
#include "support/ServiceProtocol.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace {

using linkcore_testing::MessageLine;
using linkcore_testing::ResidentBytes;
using ks_testing::ChildProcess;
using linkcore_testing::ServicePeerProcess;

constexpr int kServerTarget = 10000;
constexpr int kEveryClient = -1;
constexpr int kQuietMs = 300;
constexpr uid_t kNobody = 65534;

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

// A process of another user binds the name the server used to have in the abstract namespace and
// its socket file, again and again: it reaches neither the file in the user's private folder nor
// anything a client looks at, so every client of the user gets in.
TEST_F(ServiceProcessTest, AnotherUserCannotLockClientsOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  ASSERT_TRUE(server.Connect(1, name));
  std::string socket_file;
  const std::u16string pipe = winport::Utf8ToUtf16("\\\\.\\pipe\\vpipc." + name);
  ASSERT_TRUE(winport::GetNamedPipeSocketPath(pipe.c_str(), &socket_file));
  linkcore_testing::ProgramCopyForOthers program("linkcore_squatter");
  ChildProcess::Options asNobody;
  asNobody.user = kNobody;
  ChildProcess squatter(program.path(), { "120", "@vpipc." + name, socket_file }, asNobody);
  ASSERT_TRUE(squatter.waitForLine("squatting", std::chrono::milliseconds(linkcore_testing::kAnswerMs)));
  constexpr int kClients = 40;
  int connected = 0;
  for (int i = 0; i < kClients; ++i) {
    if (a.Connect(2, name)) ++connected;
    EXPECT_EQ(a.ShutDown(), 0);
  }
  EXPECT_EQ(connected, kClients);
  struct stat file {};
  ASSERT_EQ(lstat(socket_file.c_str(), &file), 0);
  EXPECT_TRUE(S_ISSOCK(file.st_mode));
  EXPECT_EQ(file.st_uid, geteuid());
}

// What the slow-listener test sends, and the bounds it holds the server to. The sanitizers copy
// memory so slowly that 2 GiB would take them longer than a test may run (minutes under
// AddressSanitizer on a busy machine): there the test lowers linkcore's two bounds through their
// test settings and sends a few times what crosses them, so that it proves the same on a smaller
// scale.
struct FloodScale {
  unsigned long long total;       // bytes the client sends
  unsigned int message_size;
  std::uint64_t send_bound;       // VPIPC_Send's bound on unwritten bytes; 0 for linkcore's own
  std::uint64_t pause_above;      // a worker channel's bound on undelivered bytes; 0 for linkcore's own
  std::uint64_t max_growth;       // the server's resident set grows by less than this
};

#if defined(__SANITIZE_THREAD__)
// The sanitizer's shadow of every heap byte counts in the resident set too. Holding all that it
// read would cost the server about 100 MB here.
constexpr FloodScale kFlood { 40ull << 20, 128u << 10, 8ull << 20, 2ull << 20, 48ull * 1000 * 1000 };
#elif defined(__SANITIZE_ADDRESS__)
// As under ThreadSanitizer; enough sent that holding it all (with the sanitizer's redzones and
// shadow) would cost the server over twice the bound.
constexpr FloodScale kFlood { 96ull << 20, 128u << 10, 8ull << 20, 2ull << 20, 48ull * 1000 * 1000 };
#else
constexpr FloodScale kFlood { 2ull << 30, 1u << 20, 0, 0, 200ull * 1000 * 1000 };
#endif

// A listener that stalls, then sleeps over each message, against a sender that sends as fast as it
// may: the server stops reading instead of holding what it read, the sender hears -1 and tries
// again, and every byte arrives. The stall lasts until the sender was refused, so that a sender
// slower than the listener (under a sanitizer, say) still meets the bound.
TEST_F(ServiceProcessTest, ASlowListenerKeepsTheServerSmallAndLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  // Freed memory waits in the sanitizer's quarantine, 256 MiB by default: not the server's.
  const char* options = std::getenv("ASAN_OPTIONS");
  home.setEnv("ASAN_OPTIONS", std::string(options ? options : "") + ":quarantine_size_mb=16");
#endif
  if (kFlood.send_bound) home.setEnv("LINKCORE_TEST_SEND_BOUND_BYTES", std::to_string(kFlood.send_bound));
  if (kFlood.pause_above) home.setEnv("LINKCORE_TEST_PAUSE_ABOVE_BYTES", std::to_string(kFlood.pause_above));
  const std::string all_received = "received " + std::to_string(kFlood.total) + " " +
                                   std::to_string(kFlood.total / kFlood.message_size);
  // Started here, after the settings: the fixture's peers were started before them.
  ServicePeerProcess slow_server;
  ServicePeerProcess sender;
  auto server_id = slow_server.Connect(1, name);
  ASSERT_TRUE(server_id);
  slow_server.Command("slow 600000");
  ASSERT_TRUE(slow_server.WaitForLine("slow", linkcore_testing::kAnswerMs));
  ASSERT_TRUE(sender.Connect(2, name));
  const std::uint64_t start_resident = ResidentBytes(slow_server.process().pid());
  ASSERT_GT(start_resident, 0u);
  sender.Command("flood " + std::to_string(kServerTarget) + " " + std::to_string(kFlood.total) + " " +
                 std::to_string(kFlood.message_size));
  std::uint64_t most_resident = start_resident;
  std::optional<std::string> refused;
  for (int i = 0; i < 2400 && !refused; ++i) {
    most_resident = std::max(most_resident, ResidentBytes(slow_server.process().pid()));
    refused = sender.WaitForLine("refused", 50);
  }
  ASSERT_TRUE(refused);
  slow_server.Command("slow 2");
  std::optional<std::string> flooded;
  for (int i = 0; i < 6000 && !flooded; ++i) {
    most_resident = std::max(most_resident, ResidentBytes(slow_server.process().pid()));
    flooded = sender.WaitForLine("flooded ", 50);
  }
  ASSERT_TRUE(flooded);
  std::istringstream words(flooded->substr(8));
  unsigned long long sent = 0, refusals = 0;
  words >> sent >> refusals;
  EXPECT_EQ(sent, kFlood.total);
  EXPECT_GT(refusals, 0u);
  std::string received;
  for (int i = 0; i < 1200 && received != all_received; ++i) {
    most_resident = std::max(most_resident, ResidentBytes(slow_server.process().pid()));
    slow_server.Command("received");
    received = slow_server.WaitForLine("received ", linkcore_testing::kAnswerMs).value_or("");
    if (received != all_received) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(received, all_received);
  EXPECT_LT(most_resident - start_resident, kFlood.max_growth);
}

// An exception inside an export (here memory that cannot be had) ends as the export's failure value,
// never unwinding into the C caller; the library goes on working. The message is one that is too
// big to send, so that the refusal's own log line is what cannot be made; ThreadSanitizer takes
// too long over the 128 MiB the peer fills for it, and there the message could be sent and its own
// copy is what fails.
TEST_F(ServiceProcessTest, AnExportThatRunsOutOfMemoryFailsInsteadOfThrowing) {
#if defined(__SANITIZE_THREAD__)
  constexpr unsigned int kSize = 16u << 20;
#else
  constexpr unsigned int kSize = 128u << 20;
#endif
  ConnectAll();
  a.Command("send-no-memory " + std::to_string(idb) + " " + std::to_string(kSize));
  EXPECT_EQ(a.WaitForLine("sent ", linkcore_testing::kAnswerMs).value_or(""), "sent -1");
  ASSERT_EQ(a.Send(idb, "still-works"), 0);
  EXPECT_EQ(b.NextMessage(), MessageLine(ida, "still-works"));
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
