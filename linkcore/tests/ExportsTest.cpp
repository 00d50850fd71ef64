// The nine exports in this process; where a message must come in, a client runs in another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VPIPC.h"
#include "support/ChannelHarness.h"
#include "support/ServicePeerProcess.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "vpbase/LogCapture.h"

namespace {

using linkcore_testing::ServicePeerProcess;

constexpr int kWaitMs = 20000;

// VPIPC_Send's bound on what waits unwritten. The sanitizers copy memory so slowly that filling
// linkcore's own 256 MiB takes ThreadSanitizer minutes (and AddressSanitizer half a minute on a busy
// machine): there the test that fills it lowers the bound through its test setting, from before the
// library starts.
constexpr std::uint64_t kLinkcoreSendBound = 256ull << 20;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSendBound = 16ull << 20;
#else
constexpr std::uint64_t kSendBound = kLinkcoreSendBound;
#endif

// What the listeners and status callbacks of a test heard.
struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;

  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex);
    lines.push_back(line);
    changed.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&] { return lines.size() >= count; });
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(mutex);
    return lines;
  }
};

bool Listen(void* context, int source, const void* data, unsigned int size, void** reply, unsigned int* reply_size) {
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(*reply_size, 0u);
  static_cast<Heard*>(context)->Add("one " + std::to_string(source) + " " +
                                    std::string(static_cast<const char*>(data), size));
  return true;
}

bool ListenToo(void* context, int source, const void* data, unsigned int size, void**, unsigned int*) {
  static_cast<Heard*>(context)->Add("two " + std::to_string(source) + " " +
                                    std::string(static_cast<const char*>(data), size));
  return true;
}

bool Ignore(void*, int, const void*, unsigned int, void**, unsigned int*) { return true; }

// Counts the messages it hears, for registrations whose context is null.
std::atomic<int> g_nullContextCalls { 0 };
bool CountNullContext(void* context, int, const void*, unsigned int, void**, unsigned int*) {
  EXPECT_EQ(context, nullptr);
  ++g_nullContextCalls;
  return true;
}

void Status(void* context, void*, int status) { static_cast<Heard*>(context)->Add("status " + std::to_string(status)); }

class ExportsTest : public ::testing::Test {
 protected:
  ~ExportsTest() override { VPIPC_UnInitialize(); }

  ks_testing::TempHome home;
  std::string name = linkcore_testing::UniqueName("exp");
};

TEST_F(ExportsTest, RefusesModesAndNamesThatNameNoService) {
  EXPECT_EQ(VPIPC_Connect(0, name.c_str()), nullptr);
  EXPECT_EQ(VPIPC_Connect(4, name.c_str()), nullptr);
  EXPECT_EQ(VPIPC_Connect(1, nullptr), nullptr);
  EXPECT_EQ(VPIPC_Connect(1, ""), nullptr);
  // The library stays started: a service made now works at once.
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(VPIPC_ShutDown(server), 0);
}

TEST_F(ExportsTest, BadHandlesAnswerMinusOne) {
  EXPECT_EQ(VPIPC_GetCommunicationID(nullptr), -1);
  EXPECT_EQ(VPIPC_ShutDown(nullptr), -1);
  int not_a_service = 0;
  EXPECT_EQ(VPIPC_ShutDown(&not_a_service), -1);
  EXPECT_EQ(VPIPC_AddListener(&not_a_service, &Listen, nullptr), -1);
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(VPIPC_ShutDown(server), 0);
  EXPECT_EQ(VPIPC_ShutDown(server), -1);
  EXPECT_EQ(VPIPC_GetCommunicationID(server), -1);
}

TEST_F(ExportsTest, SameNameGivesTheSameHandleUntilEveryConnectIsBalanced) {
  void* first = VPIPC_Connect(1, name.c_str());
  void* second = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(VPIPC_Connect(2, name.c_str()), nullptr);
  EXPECT_EQ(VPIPC_ShutDown(first), 0);
  EXPECT_NE(VPIPC_GetCommunicationID(first), -1);
  EXPECT_EQ(VPIPC_ShutDown(first), 0);
  EXPECT_EQ(VPIPC_GetCommunicationID(first), -1);
  EXPECT_EQ(VPIPC_Send(10000, "x", 1), 1);
}

// Two threads that connect one name at the same moment get the one service, whether it is a
// server of this process or a client of another's.
TEST_F(ExportsTest, TwoThreadsConnectingOneNameAtOnceGetTheSameService) {
  constexpr int kRounds = 20;
  ServicePeerProcess server_process;
  const std::string served = name + "c";
  ASSERT_TRUE(server_process.Connect(1, served));
  struct Case {
    int mode;
    std::string name;
  };
  for (const Case& c : { Case { 1, name }, Case { 2, served } }) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + ", round " + std::to_string(round));
      std::atomic<int> ready { 0 };
      void* handles[2] = { nullptr, nullptr };
      auto connect = [&](int i) {
        ++ready;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ready.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        handles[i] = VPIPC_Connect(c.mode, c.name.c_str());
      };
      std::thread other(connect, 1);
      connect(0);
      other.join();
      ASSERT_NE(handles[0], nullptr);
      EXPECT_EQ(handles[1], handles[0]);
      // One connect each to balance; the same handle closes with the second.
      for (void* handle : handles) {
        if (handle) {
          EXPECT_EQ(VPIPC_ShutDown(handle), 0);
        }
      }
      EXPECT_EQ(VPIPC_GetCommunicationID(handles[0]), -1);
    }
  }
}

TEST_F(ExportsTest, ModeThreeMakesAServer) {
  void* service = VPIPC_Connect(3, name.c_str());
  ASSERT_NE(service, nullptr);
  EXPECT_GE(VPIPC_GetCommunicationID(service), getpid() + 10000);
  EXPECT_EQ(VPIPC_Connect(1, name.c_str()), service);
  EXPECT_EQ(VPIPC_ShutDown(service), 0);
  EXPECT_EQ(VPIPC_ShutDown(service), 0);
}

TEST_F(ExportsTest, SendResultsTellArgumentsFromNoService) {
  EXPECT_EQ(VPIPC_Send(10000, "abc", 0), 1);
  EXPECT_EQ(VPIPC_Send(10000, nullptr, 5), 1);
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(VPIPC_Send(10000, "abc", 0), -1);
  EXPECT_EQ(VPIPC_Send(10000, nullptr, 5), -1);
  EXPECT_EQ(VPIPC_Send(10000, "abc", 3), 0);
  EXPECT_EQ(VPIPC_ShutDown(server), 0);
}

TEST_F(ExportsTest, RefusesMoreBytesThanOneMessageCarries) {
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  constexpr unsigned int kMaxSend = 134217728u - 16u - 16u;
  std::vector<char> data(kMaxSend + 1, 'x');
  EXPECT_EQ(VPIPC_Send(-1, data.data(), kMaxSend + 1), -1);
  EXPECT_EQ(VPIPC_Send(-1, data.data(), 0xFFFFFFFFu), -1);
  EXPECT_EQ(VPIPC_ShutDown(server), 0);
}

// Stopping the library under an open server frees its name at once, for another process; its
// later ShutDown frees the rest (a client's too), and the name serves again here.
TEST_F(ExportsTest, UnInitializeWithAnOpenServiceFreesItsNameAndConnectStartsAgain) {
  void* server = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(server, nullptr);
  ServicePeerProcess peer_server;
  const std::string served = name + "p";
  ASSERT_TRUE(peer_server.Connect(1, served));
  void* client_service = VPIPC_Connect(2, served.c_str());
  ASSERT_NE(client_service, nullptr);
  EXPECT_EQ(VPIPC_UnInitialize(), 0);
  {
    ServicePeerProcess other_server;
    EXPECT_TRUE(other_server.Connect(1, name));
    EXPECT_EQ(other_server.ShutDown(), 0);
  }
  EXPECT_EQ(VPIPC_ShutDown(client_service), 0);
  EXPECT_EQ(VPIPC_ShutDown(server), 0);
  void* again = VPIPC_Connect(1, name.c_str());
  ASSERT_NE(again, nullptr);
  ServicePeerProcess client;
  auto id = client.Connect(2, name);
  ASSERT_TRUE(id);
  Heard heard;
  ASSERT_EQ(VPIPC_AddListener(again, &Listen, &heard), 0);
  // The listener is added on the callback thread a little later: resend until it is heard.
  for (int attempt = 0; attempt < 50 && heard.Lines().empty(); ++attempt) {
    client.Send(10000, "alive");
    heard.WaitFor(1);
  }
  ASSERT_FALSE(heard.Lines().empty());
  EXPECT_EQ(heard.Lines()[0], "one " + std::to_string(*id) + " alive");
  EXPECT_EQ(VPIPC_ShutDown(again), 0);
}

class ExportsWithClientTest : public ExportsTest {
 protected:
  void SetUp() override {
    server = VPIPC_Connect(1, name.c_str());
    ASSERT_NE(server, nullptr);
    auto id = client.Connect(2, name);
    ASSERT_TRUE(id);
    client_id = *id;
  }
  void TearDown() override { VPIPC_ShutDown(server); }

  // Sends until the marker has been heard, so that the registrations before it are in place.
  void Sync(Heard& heard, const std::string& prefix) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      client.Send(10000, "sync" + std::to_string(attempt));
      heard.WaitFor(heard.Lines().size() + 1);
      for (auto& line : heard.Lines()) {
        if (line.rfind(prefix, 0) == 0 && line.find(" sync") != std::string::npos) return;
      }
    }
    FAIL() << "no sync message heard";
  }

  void* server = nullptr;
  ServicePeerProcess client;
  int client_id = 0;
};

TEST_F(ExportsWithClientTest, ListenersHearEachPlainMessageOnceInRegistrationOrder) {
  Heard heard;
  ASSERT_EQ(VPIPC_AddListener(server, &Listen, &heard), 0);
  ASSERT_EQ(VPIPC_AddListener(server, &Listen, &heard), 0);  // the same pair again: ignored
  ASSERT_EQ(VPIPC_AddListener(server, &ListenToo, &heard), 0);
  ASSERT_EQ(VPIPC_AddListener(server, nullptr, &heard), 0);
  Sync(heard, "two ");
  client.Send(10000, "hello");
  std::string tail = " " + std::to_string(client_id) + " hello";
  auto hellos = [&] {
    std::vector<std::string> found;
    for (auto& line : heard.Lines()) {
      if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) found.push_back(line);
    }
    return found;
  };
  // Messages arrive in order: once both listeners heard the marker sent after it, every call for
  // "hello" has been made.
  client.Send(10000, "marker");
  const std::string marker = " " + std::to_string(client_id) + " marker";
  auto heardMarker = [&] {
    int count = 0;
    for (auto& line : heard.Lines()) count += line.size() > marker.size() && line.compare(line.size() - marker.size(), marker.size(), marker) == 0;
    return count;
  };
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return heardMarker() >= 2; }));
  EXPECT_EQ(heardMarker(), 2);
  EXPECT_EQ(hellos(), (std::vector<std::string> { "one" + tail, "two" + tail }));
}

TEST_F(ExportsWithClientTest, RemoveListenerTakesOnlyListenersWithANullContext) {
  Heard with_context;
  g_nullContextCalls = 0;
  // The context given to a removal does not matter: it takes the function's registration with a
  // null context, and never one with a context.
  ASSERT_EQ(VPIPC_AddListener(server, &Listen, &with_context), 0);
  ASSERT_EQ(VPIPC_AddListener(server, &CountNullContext, nullptr), 0);
  ASSERT_EQ(VPIPC_RemoveListener(&CountNullContext, &with_context), 0);
  ASSERT_EQ(VPIPC_RemoveListener(&Listen, &with_context), 0);
  Sync(with_context, "one ");
  // One more message, counted: the listener with a context hears it, the removed one does not.
  const std::size_t before = with_context.Lines().size();
  client.Send(10000, "counted");
  ASSERT_TRUE(with_context.WaitFor(before + 1));
  EXPECT_EQ(with_context.Lines().back(), "one " + std::to_string(client_id) + " counted");
  EXPECT_EQ(g_nullContextCalls.load(), 0);
}

// Four threads of a client send without pause to a server that reads nothing. What waits to be
// written stays at the bound (the sockets between the processes hold a little more), the refusals are
// logged once, and once the server reads again every accepted message arrives: a client waits for
// its own channel only, and that channel is never closed for holding too much.
TEST_F(ExportsTest, FourSendersOfAClientIntoAServerThatDoesNotReadStopAtTheBoundAndLoseNothing) {
  constexpr std::uint64_t kBound = kSendBound;
  constexpr std::uint64_t kSocketSlack = 16ull << 20;
  constexpr unsigned int kSize = 64 * 1024 + 1;
  constexpr int kRefusalsPerSender = 100;
  constexpr int kMostAttemptsPerSender = 2 * static_cast<int>(kBound / kSize);
  if (kSendBound != kLinkcoreSendBound) home.setEnv("LINKCORE_TEST_SEND_BOUND_BYTES", std::to_string(kSendBound));
  ServicePeerProcess server_process;
  ASSERT_TRUE(server_process.Connect(1, name));
  server_process.Command("slow 0");
  ASSERT_TRUE(server_process.WaitForLine("slow", kWaitMs));
  void* client = VPIPC_Connect(2, name.c_str());
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(kill(server_process.process().pid(), SIGSTOP), 0);

  logging::LogCapture capture;
  std::atomic<std::uint64_t> accepted_bytes { 0 };
  std::atomic<std::uint64_t> accepted_count { 0 };
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      std::vector<char> data(kSize, 'f');
      int refusals = 0;
      for (int attempt = 0; attempt < kMostAttemptsPerSender && refusals < kRefusalsPerSender; ++attempt) {
        if (VPIPC_Send(10000, data.data(), kSize) == 0) {
          accepted_bytes += kSize;
          ++accepted_count;
        } else {
          ++refusals;
        }
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_GE(accepted_bytes.load(), kBound - 4 * kSize);
  EXPECT_LE(accepted_bytes.load(), kBound + kSocketSlack);
  EXPECT_EQ(capture.Count("VPIPC_Send refused", logging::LOG_WARNING), 1);

  ASSERT_EQ(kill(server_process.process().pid(), SIGCONT), 0);
  const std::string expected =
      "received " + std::to_string(accepted_bytes.load()) + " " + std::to_string(accepted_count.load());
  std::string received;
  // However long the server takes to read it all: each check waits at least 50 ms.
  for (int check = 0; check < 6000 && received != expected; ++check) {
    server_process.Command("received");
    received = server_process.WaitForLine("received ", kWaitMs).value_or("");
    if (received != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(received, expected);
  EXPECT_EQ(VPIPC_Send(10000, "after", 5), 0);
  EXPECT_EQ(VPIPC_ShutDown(client), 0);
}

TEST_F(ExportsTest, StatusCallbackRegisteredBeforeAnyServiceIsNeverCalled) {
  Heard heard;
  VPIPC_RegisterStatusCallback(&Status, &heard);
  ServicePeerProcess server_process;
  ASSERT_TRUE(server_process.Connect(1, name));
  void* client = VPIPC_Connect(2, name.c_str());
  ASSERT_NE(client, nullptr);
  server_process.process().kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(heard.Lines().empty());
  EXPECT_EQ(VPIPC_ShutDown(client), 0);
}

TEST_F(ExportsTest, ClientHearsStatus255AndMessagesFromItsServer) {
  ServicePeerProcess server_process;
  auto server_id = server_process.Connect(1, name);
  ASSERT_TRUE(server_id);
  void* client = VPIPC_Connect(2, name.c_str());
  ASSERT_NE(client, nullptr);
  int id = VPIPC_GetCommunicationID(client);
  EXPECT_EQ(id, *server_id + 1);
  Heard heard;
  VPIPC_RegisterStatusCallback(&Status, &heard);
  VPIPC_RegisterStatusCallback(&Status, &heard);  // twice: called twice per report
  ASSERT_EQ(VPIPC_AddListener(client, &Listen, &heard), 0);
  for (int attempt = 0; attempt < 50 && heard.Lines().empty(); ++attempt) {
    server_process.Send(id, "down");
    heard.WaitFor(1);
  }
  ASSERT_FALSE(heard.Lines().empty());
  EXPECT_EQ(heard.Lines()[0], "one " + std::to_string(*server_id) + " down");
  auto statuses = [&] {
    std::vector<std::string> found;
    for (auto& line : heard.Lines()) {
      if (line.rfind("status ", 0) == 0) found.push_back(line);
    }
    return found;
  };
  // The server dies in the middle of a burst, which goes on after the failure was reported: every
  // send the failed channel refuses must stay silent.
  constexpr int kMostSends = 2000000;
  constexpr int kSendsAfterTheReport = 20000;
  std::atomic<bool> reported { false };
  std::atomic<int> sent { 0 };
  std::thread burst([&] {
    for (int after = 0; sent < kMostSends && after < kSendsAfterTheReport; ++sent) {
      VPIPC_Send(10000, "burst", 5);
      if (reported) ++after;
    }
  });
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return sent.load() > 1000; }));
  server_process.process().kill();
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return statuses().size() >= 2; }));
  reported = true;
  burst.join();
  // Shutting the last service down stops the callback thread once it has run what was queued.
  EXPECT_EQ(VPIPC_ShutDown(client), 0);
  EXPECT_EQ(statuses(), (std::vector<std::string> { "status 255", "status 255" }));
}

TEST_F(ExportsTest, SendRacingShutDownNeverUsesAClosedService) {
  std::string anchor_name = name + "anchor";
  void* anchor = VPIPC_Connect(1, anchor_name.c_str());
  ASSERT_NE(anchor, nullptr);
  std::atomic<bool> stop { false };
  std::atomic<void*> current { nullptr };
  // Paced, so that the posted sends do not outrun the control thread and bury the shut-downs.
  std::thread sender([&] {
    while (!stop.load()) {
      VPIPC_Send(-1, "race", 4);
      VPIPC_GetCommunicationID(current.load());
      VPIPC_AddListener(current.load(), &Ignore, nullptr);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  struct StopSender {
    std::atomic<bool>& stop;
    std::thread& sender;
    ~StopSender() {
      stop = true;
      sender.join();
    }
  } stopSender { stop, sender };
  for (int i = 0; i < 1000; ++i) {
    std::string service_name = name + "r" + std::to_string(i);
    void* service = VPIPC_Connect(1, service_name.c_str());
    ASSERT_NE(service, nullptr) << i;
    current = service;
    EXPECT_EQ(VPIPC_ShutDown(service), 0);
    EXPECT_EQ(VPIPC_ShutDown(service), -1);
  }
  EXPECT_EQ(VPIPC_ShutDown(anchor), 0);
}

}  // namespace
