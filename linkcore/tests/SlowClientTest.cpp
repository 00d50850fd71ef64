// A client that stops reading, by a signal or because its listener stalls: the server cuts it off
// alone once its bound waits for it, and nobody else waits for it meanwhile. Every process is real:
// the server and the clients run liblinkcore in processes of their own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VPIPC.h"
#include "support/ChannelHarness.h"
#include "support/ResidentSize.h"
#include "support/ServicePeerProcess.h"
#include "support/ServiceProtocol.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

namespace {

using linkcore_testing::MessageLine;
using linkcore_testing::ResidentPeak;
using linkcore_testing::ServicePeerProcess;

constexpr int kEveryClient = -1;
constexpr std::uint64_t kLinkcoreBound = 64ull << 20;
constexpr std::uint64_t kLinkcoreSendBound = 256ull << 20;
constexpr unsigned int kBigSize = 64u << 10;
constexpr unsigned int kSmallSize = 64;
// The longest a healthy client may wait between two messages while others are stopped. An upper
// bound on time, as the cut-off promises: generous for a loaded machine under a sanitizer.
constexpr int kMostGapMs = 2000;
// Each check of a state waits this long at most (and samples the server's memory), the whole wait at
// most kMostChecks of them: a deadline that only ends a hang.
constexpr int kCheckMs = 50;
constexpr int kMostChecks = 2400;
// What a client lets wait for its listeners before it stops reading: lowered, so that a client whose
// listener stalls stops reading soon, and the server's bound for it is what the test waits for.
constexpr std::uint64_t kListenersBound = 4ull << 20;
// Messages a healthy client hears after the cut, to show the traffic goes on.
constexpr unsigned long long kHeardAfterCut = 50;

// What waits for one client before it is cut off, what the server may grow by besides that for each
// stopped client, and the pause of the streams after each round of 64 KiB. The sanitizers copy memory slowly and their shadow and
// redzones count in the resident set: there the bounds are lowered through their test settings, so
// that the same is proved on a smaller scale.
//
// A client that falls the bound behind its senders is cut off, stopped or not: the streams are
// paced so that the bound is about 4 s of them, which a healthy client on a loaded machine never
// falls behind, and a stopped one is cut off after that. A sender faster than its own channel is
// refused by its own bound, which is not at stake here either.
struct Scale {
  std::uint64_t bound;
  std::uint64_t base_growth;
  int stream_pause_us;
};
#if defined(__SANITIZE_THREAD__)
constexpr Scale kScale { 8ull << 20, 80ull * 1000 * 1000, 32000 };
#elif defined(__SANITIZE_ADDRESS__)
constexpr Scale kScale { 16ull << 20, 64ull * 1000 * 1000, 16000 };
#else
constexpr Scale kScale { kLinkcoreBound, 100ull * 1000 * 1000, 4000 };
#endif

// The count a slow listener answers "received" with; nullopt when no answer came.
std::optional<unsigned long long> ReceivedCount(ServicePeerProcess& peer) {
  peer.Command("received");
  std::optional<std::string> line = peer.WaitForLine("received ");
  if (!line) return std::nullopt;
  std::istringstream words(line->substr(9));
  unsigned long long bytes = 0, count = 0;
  words >> bytes >> count;
  return count;
}

// Waits until the slow listener of the peer counted at least `count` messages.
bool WaitForCount(ServicePeerProcess& peer, unsigned long long count, ResidentPeak* peak) {
  for (int check = 0; check < kMostChecks; ++check) {
    peak->Sample();
    if (ReceivedCount(peer).value_or(0) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
  }
  return false;
}

int LongestGapMs(ServicePeerProcess& peer) {
  peer.Command("gap");
  std::optional<std::string> line = peer.WaitForLine("gap ");
  return line ? std::stoi(line->substr(4)) : -1;
}

// The peer's command that sends the size of bytes to each target in turn, paced.
std::string StreamCommand(const std::vector<std::pair<int, unsigned int>>& targets) {
  std::string command = "stream " + std::to_string(kScale.stream_pause_us);
  for (const auto& target : targets) command += " " + std::to_string(target.first) + " " + std::to_string(target.second);
  return command;
}

// The numbers of a "streamed <accepted...> <refusals>" line.
std::vector<unsigned long long> StopStream(ServicePeerProcess& peer) {
  peer.Command("stop");
  std::istringstream words(peer.WaitForLine("streamed ").value_or("").substr(std::string("streamed").size()));
  std::vector<unsigned long long> numbers;
  for (unsigned long long number = 0; words >> number;) numbers.push_back(number);
  return numbers;
}

// The stream goes on after the cut until the watching client heard a few more messages, and at least
// until `hold_until`, then stops. The watcher must have heard every message the stream sent it (the
// `watched`th of the stream's `targets`) with no long wait between two, and the stream was never
// refused. The watcher's longest wait in ms.
int StopAfterTheCutAndCheckTheWatcher(ServicePeerProcess& streamer, std::size_t targets, ServicePeerProcess& watcher,
                                      std::size_t watched, ResidentPeak* peak,
                                      std::chrono::steady_clock::time_point hold_until = {}) {
  const unsigned long long heard_at_cut = ReceivedCount(watcher).value_or(0);
  EXPECT_TRUE(WaitForCount(watcher, heard_at_cut + kHeardAfterCut, peak));
  // The time itself is what is held: how long the stopped client stays stopped.
  while (std::chrono::steady_clock::now() < hold_until) {
    peak->Sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
  }
  const std::vector<unsigned long long> streamed = StopStream(streamer);
  EXPECT_EQ(streamed.size(), targets + 1);
  if (streamed.size() != targets + 1) return -1;
  EXPECT_EQ(streamed.back(), 0u) << "the stream's sends were refused";
  EXPECT_TRUE(WaitForCount(watcher, streamed[watched], peak));
  EXPECT_EQ(ReceivedCount(watcher), streamed[watched]);
  const int gap_ms = LongestGapMs(watcher);
  EXPECT_GE(gap_ms, 0);
  EXPECT_LT(gap_ms, kMostGapMs);
  return gap_ms;
}

// Reads the server's output until `count` clients have been cut off, sampling its memory meanwhile:
// the ids its log lines name, sorted.
std::vector<int> WaitForCutOffs(ServicePeerProcess& server, std::size_t count, ResidentPeak* peak) {
  std::vector<int> ids;
  for (int check = 0; check < kMostChecks && ids.size() < count; ++check) {
    peak->Sample();
    std::optional<std::string> line = server.WaitForLineContaining(" is cut off", kCheckMs);
    if (!line) continue;
    const std::size_t at = line->find("Client ");
    if (at != std::string::npos) ids.push_back(std::stoi(line->substr(at + 7)));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

class SlowClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kScale.bound != kLinkcoreBound) home.setEnv("LINKCORE_TEST_CLIENT_BOUND_BYTES", std::to_string(kScale.bound));
    home.setEnv("LINKCORE_TEST_PAUSE_ABOVE_BYTES", std::to_string(kListenersBound));
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory waits in the sanitizer's quarantine, 256 MiB by default: not the server's.
    const char* options = std::getenv("ASAN_OPTIONS");
    home.setEnv("ASAN_OPTIONS", std::string(options ? options : "") + ":quarantine_size_mb=16");
#endif
  }

  ks_testing::TempHome home;
  std::string name = linkcore_testing::UniqueName("slow");
};

// Client A sends 64 KiB to client B and 64 B to client C in turn, steadily, while B reads
// nothing: B is stopped by a signal, or its listener stalls (then B's own bound stops its reading
// first, and B holds no more than that). The server cuts B off alone; C hears A's messages
// throughout, A is never refused, and the server holds no more than its bound for B. Once B reads
// again it hears of its failure once, and it connects again.
TEST_F(SlowClientTest, AClientThatStopsReadingIsCutOffAloneAndConnectsAgain) {
  enum class Stop { kSignal, kStalledListener };
  for (Stop stop : { Stop::kSignal, Stop::kStalledListener }) {
    SCOPED_TRACE(stop == Stop::kSignal ? "B stopped by a signal" : "B's listener stalls");
    const std::string service = name + (stop == Stop::kSignal ? "s" : "l");
    ServicePeerProcess server(ServicePeerProcess::Log::kOnOutput);
    ServicePeerProcess a, b, c;
    ASSERT_TRUE(server.Connect(1, service));
    std::optional<int> ida = a.Connect(2, service), idb = b.Connect(2, service), idc = c.Connect(2, service);
    ASSERT_TRUE(ida && idb && idc);
    c.Command("slow 0");
    ASSERT_TRUE(c.WaitForLine("slow"));
    if (stop == Stop::kStalledListener) {
      b.Command("slow 600000");
      ASSERT_TRUE(b.WaitForLine("slow"));
    }
    ResidentPeak server_memory(server.process().pid());
    ResidentPeak b_memory(b.process().pid());
    ASSERT_GT(server_memory.start(), 0u);
    // A stopped B stays stopped for 20 s, the stream to it and to C going on all the while.
    std::chrono::steady_clock::time_point b_stopped_until {};
    if (stop == Stop::kSignal) {
      ASSERT_EQ(kill(b.process().pid(), SIGSTOP), 0);
      b_stopped_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }

    a.Command(StreamCommand({ { *idb, kBigSize }, { *idc, kSmallSize } }));
    ASSERT_TRUE(a.WaitForLine("streaming"));
    EXPECT_EQ(WaitForCutOffs(server, 1, &server_memory), std::vector<int> { *idb });
    if (stop == Stop::kStalledListener) b_memory.Sample();
    const int gap_ms = StopAfterTheCutAndCheckTheWatcher(a, 2, c, 1, &server_memory, b_stopped_until);
    EXPECT_LT(server_memory.growth(), kScale.base_growth);
    if (stop == Stop::kStalledListener) {
      EXPECT_LT(b_memory.growth(), kScale.base_growth);
    }
    const std::string variant = stop == Stop::kSignal ? "_signal" : "_stalled";
    RecordProperty("c_longest_gap_ms" + variant, gap_ms);
    RecordProperty("server_growth_bytes" + variant, std::to_string(server_memory.growth()));

    if (stop == Stop::kSignal) {
      ASSERT_EQ(kill(b.process().pid(), SIGCONT), 0);
    }
    b.Command("slow -1");
    EXPECT_TRUE(b.WaitForLine("status 255"));
    EXPECT_EQ(b.ShutDown(), 0);
    std::optional<int> again = b.Connect(2, service);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *idb);
    ASSERT_EQ(a.Send(*again, "back"), 0);
    EXPECT_EQ(b.NextMessage(), MessageLine(*ida, "back"));
    b.Command("statuses");
    EXPECT_EQ(b.WaitForLine("statuses "), "statuses 1");
  }
}

// The server process sends 64 KiB to every client while one or four of them are stopped: each
// stopped one is cut off once the bound waits for it, the healthy one hears every message without a
// long wait, the server's sends are never refused, and the server grows by no more than the bound
// for each stopped client.
TEST_F(SlowClientTest, TheServersBroadcastCutsOffOnlyItsStoppedClients) {
  for (std::size_t stopped_count : { 1u, 4u }) {
    SCOPED_TRACE(std::to_string(stopped_count) + " stopped");
    const std::string service = name + std::to_string(stopped_count);
    ServicePeerProcess server(ServicePeerProcess::Log::kOnOutput);
    ServicePeerProcess healthy;
    ASSERT_TRUE(server.Connect(1, service));
    ASSERT_TRUE(healthy.Connect(2, service));
    std::vector<std::unique_ptr<ServicePeerProcess>> stopped;
    std::vector<int> stopped_ids;
    for (std::size_t i = 0; i < stopped_count; ++i) {
      stopped.push_back(std::make_unique<ServicePeerProcess>());
      std::optional<int> id = stopped.back()->Connect(2, service);
      ASSERT_TRUE(id);
      stopped_ids.push_back(*id);
    }
    healthy.Command("slow 0");
    ASSERT_TRUE(healthy.WaitForLine("slow"));
    ResidentPeak server_memory(server.process().pid());
    ASSERT_GT(server_memory.start(), 0u);
    for (auto& peer : stopped) ASSERT_EQ(kill(peer->process().pid(), SIGSTOP), 0);

    server.Command(StreamCommand({ { kEveryClient, kBigSize } }));
    ASSERT_TRUE(server.WaitForLine("streaming"));
    EXPECT_EQ(WaitForCutOffs(server, stopped_count, &server_memory), stopped_ids);
    const int gap_ms = StopAfterTheCutAndCheckTheWatcher(server, 1, healthy, 0, &server_memory);
    EXPECT_LT(server_memory.growth(), kScale.base_growth + stopped_count * kScale.bound);
    const std::string variant = "_" + std::to_string(stopped_count) + "_stopped";
    RecordProperty("healthy_longest_gap_ms" + variant, gap_ms);
    RecordProperty("server_growth_bytes" + variant, std::to_string(server_memory.growth()));

    for (auto& peer : stopped) {
      ASSERT_EQ(kill(peer->process().pid(), SIGCONT), 0);
      EXPECT_TRUE(peer->WaitForLine("status 255"));
    }
  }
}

// The lines the peer writes up to the first that starts with the prefix, that one included.
std::vector<std::string> LinesUntil(ServicePeerProcess& peer, const std::string& prefix) {
  std::vector<std::string> lines;
  const std::chrono::milliseconds deadline(linkcore_testing::kAnswerMs);
  while (std::optional<std::string> line = peer.process().readLine(deadline)) {
    lines.push_back(*line);
    if (line->rfind(prefix, 0) == 0) break;
  }
  return lines;
}

// A message larger than a client's whole bound still reaches a client that nothing waits for: the
// bound is on what waits, and a lone message is carried whole. Sent by a client through the server
// or by the server, to one client or to every client; nobody is cut off or told of a failure.
TEST_F(SlowClientTest, AMessageLargerThanTheBoundReachesAClientThatNothingWaitsFor) {
  constexpr std::uint64_t kBound = 1ull << 20;
  constexpr unsigned int kSize = 2 * (1u << 20) + 5;
  home.setEnv("LINKCORE_TEST_CLIENT_BOUND_BYTES", std::to_string(kBound));
  ServicePeerProcess server(ServicePeerProcess::Log::kOnOutput);
  ServicePeerProcess a, b, c;
  std::optional<int> ids = server.Connect(1, name);
  std::optional<int> ida = a.Connect(2, name), idb = b.Connect(2, name), idc = c.Connect(2, name);
  ASSERT_TRUE(ids && ida && idb && idc);
  std::vector<char> data(kSize);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = linkcore_testing::PatternByte(i);
  const std::string expected = std::to_string(kSize) + " " + linkcore_testing::Describe(data.data(), data.size());

  struct Case {
    const char* what;
    ServicePeerProcess* sender;
    int source;
    int target;
    std::vector<ServicePeerProcess*> recipients;
  };
  const Case cases[] = {
    { "client to client", &a, *ida, *idb, { &b } },
    { "client to every client", &a, *ida, kEveryClient, { &b, &c } },
    { "server to every client", &server, *ids, kEveryClient, { &a, &b, &c } },
  };
  std::vector<std::string> server_lines;
  for (const Case& sent : cases) {
    SCOPED_TRACE(sent.what);
    sent.sender->Command("sendbig " + std::to_string(sent.target) + " " + std::to_string(kSize));
    // The server's own log lines come on the same output as its answer: keep them.
    std::vector<std::string> lines = LinesUntil(*sent.sender, "sent ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sent 0");
    if (sent.sender == &server) server_lines.insert(server_lines.end(), lines.begin(), lines.end());
    for (ServicePeerProcess* recipient : sent.recipients) {
      ASSERT_EQ(recipient->NextMessage(), std::to_string(sent.source) + " " + expected);
    }
  }
  for (ServicePeerProcess* client : { &a, &b, &c }) {
    client->Command("statuses");
    EXPECT_EQ(client->WaitForLine("statuses "), "statuses 0");
  }
  server.Command("statuses");
  const std::vector<std::string> rest = LinesUntil(server, "statuses ");
  server_lines.insert(server_lines.end(), rest.begin(), rest.end());
  for (const std::string& line : server_lines) EXPECT_EQ(line.find(" is cut off"), std::string::npos) << line;
}

// What waits at the ShutDown. ThreadSanitizer clears the shadow of every byte freed, four times its
// size, which for 256 MiB takes it seconds of its own: there a quarter waits, and VPIPC_Send's bound
// is lowered to match.
#if defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kQueuedBytes = 64ull << 20;
#else
constexpr std::uint64_t kQueuedBytes = 256ull << 20;
#endif

// VPIPC_ShutDown drops what waits to be written without copying it, and so returns within its 2 s
// whatever its queues hold: here 256 MiB, for a stopped server or for five stopped clients.
class QueuedShutDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kQueuedBytes != kLinkcoreSendBound) home.setEnv("LINKCORE_TEST_SEND_BOUND_BYTES", std::to_string(kQueuedBytes));
  }
  ~QueuedShutDownTest() override { VPIPC_UnInitialize(); }

  // Times the closing VPIPC_ShutDown, which also stops the library.
  static std::chrono::milliseconds TimedShutDown(void* handle) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VPIPC_ShutDown(handle), 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  static constexpr std::chrono::milliseconds kMostShutDown { 2000 };
  static constexpr unsigned int kMessageSize = 64u << 10;
  static constexpr int kQueuedMessages = static_cast<int>(kQueuedBytes / kMessageSize);

  ks_testing::TempHome home;
  std::string name = linkcore_testing::UniqueName("down");
  std::vector<char> data = std::vector<char>(kMessageSize, 'q');
};

TEST_F(QueuedShutDownTest, AClientWithItsSendBoundWaitingForAStoppedServerShutsDownWithin2s) {
  ServicePeerProcess server;
  ASSERT_TRUE(server.Connect(1, name));
  void* client = VPIPC_Connect(2, name.c_str());
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(kill(server.process().pid(), SIGSTOP), 0);
  int accepted = 0;
  for (int attempt = 0; attempt < 2 * kQueuedMessages && VPIPC_Send(10000, data.data(), kMessageSize) == 0; ++attempt) {
    ++accepted;
  }
  // The bound counts each message's routing fields too.
  EXPECT_GE(accepted * std::uint64_t { kMessageSize }, kQueuedBytes / 100 * 99);
  const std::chrono::milliseconds took = TimedShutDown(client);
  EXPECT_LT(took, kMostShutDown);
  RecordProperty("shutdown_ms", static_cast<int>(took.count()));
  ASSERT_EQ(kill(server.process().pid(), SIGCONT), 0);
}

TEST_F(QueuedShutDownTest, AServerWith256MiBWaitingForStoppedClientsShutsDownWithin2s) {
  constexpr int kStoppedClients = 5;
  constexpr int kMessagesEach = (kQueuedMessages + kStoppedClients - 1) / kStoppedClients;
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  ServicePeerProcess marker_client;
  std::optional<int> marker_id = marker_client.Connect(2, name);
  ASSERT_TRUE(marker_id);
  // Every peer is started before anything is queued: a fork would make the pages that hold it
  // copy-on-write, and their freeing would then pay a fault for each page it touches.
  std::vector<std::unique_ptr<ServicePeerProcess>> stopped;
  std::vector<int> stopped_ids;
  for (int i = 0; i < kStoppedClients; ++i) {
    stopped.push_back(std::make_unique<ServicePeerProcess>());
    std::optional<int> id = stopped.back()->Connect(2, name);
    ASSERT_TRUE(id);
    stopped_ids.push_back(*id);
    ASSERT_EQ(kill(stopped.back()->process().pid(), SIGSTOP), 0);
  }
  for (int id : stopped_ids) {
    // Refused only while the control thread has not yet taken up what came before.
    for (int sent = 0; sent < kMessagesEach; ++sent) {
      ASSERT_TRUE(ks_testing::WaitUntil([&] { return VPIPC_Send(id, data.data(), kMessageSize) == 0; }));
    }
  }
  // Messages leave in order: once the marker arrived, everything sent before it waits in the pipes'
  // queues.
  ASSERT_EQ(VPIPC_Send(*marker_id, "marker", 6), 0);
  EXPECT_EQ(marker_client.NextMessage(), MessageLine(VPIPC_GetCommunicationID(server), "marker"));
  const std::chrono::milliseconds took = TimedShutDown(server);
  EXPECT_LT(took, kMostShutDown);
  RecordProperty("shutdown_ms", static_cast<int>(took.count()));
  for (auto& peer : stopped) ASSERT_EQ(kill(peer->process().pid(), SIGCONT), 0);
}

}  // namespace
