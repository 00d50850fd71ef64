// A server channel host in this process, on linkcore's threads, with clients in this process or in
// others.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "channel/ClientChannel.h"
#include "channel/ControlMessages.h"
#include "channel/ServerChannel.h"
#include "channel/ServerChannelHost.h"
#include "framework/IpcRuntime.h"
#include "support/ChannelHarness.h"
#include "support/ServicePeerProcess.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LogCapture.h"

namespace {

using base::BaseThread;
using linkcore_testing::ServicePeerProcess;

constexpr int kShortWaitMs = 300;

// Runs the function on the control thread and waits for it.
void OnControlThread(std::function<void()> function) {
  // The task gets a pointer to the local function, which stays alive because the post waits up to
  // 30000 ms for the task to finish.
  ASSERT_TRUE(BaseThread::PostWaitableTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
                                           base::Bind([](std::function<void()>* f) { (*f)(); }, &function), 30000));
}

class ServerChannelHostTest : public ::testing::Test {
 protected:
  // The two limits are set before the runtime and host start so that the worker-connect and
  // listening-hold timeouts fire after 300 ms.
  void SetUp() override {
    home.setEnv("LINKCORE_TEST_WORKER_CONNECT_MS", std::to_string(kShortWaitMs));
    home.setEnv("LINKCORE_TEST_LISTEN_HOLD_MS", std::to_string(kShortWaitMs));
    ASSERT_TRUE(IpcRuntime::Get().Start());
    bool initialised = false;
    // The host is created and initialised on the control thread; `initialised` is captured by
    // reference and read only after the posted task has finished.
    OnControlThread([&] {
      host = base::MakeRefCounted<ServerChannelHost>();
      initialised = host->Init(name);
    });
    ASSERT_TRUE(initialised);
  }
  void TearDown() override {
    // The host is closed and its reference dropped on the control thread, before the runtime is
    // stopped.
    OnControlThread([&] {
      if (host) host->Close();
      host = nullptr;
    });
    IpcRuntime::Get().Stop();
  }

  std::size_t RoutedCount() {
    std::size_t count = 0;
    // The routed count is read on the control thread, where the host runs.
    OnControlThread([&] { count = host->routed_count(); });
    return count;
  }
  bool WaitForRoutedCount(std::size_t expected) {
    // Each poll of WaitUntil posts a fresh task, so every check reads the current count.
    return ks_testing::WaitUntil([&] { return RoutedCount() == expected; });
  }

  ks_testing::TempHome home;
  logging::LogCapture log;
  std::string name = linkcore_testing::UniqueName("host");
  base::scoped_refptr<ServerChannelHost> host;
};

// The listening channel has the host's id, and each worker gets the next id in connect order: with
// a host id of N, the first client gets N+1 and the second N+2.
TEST_F(ServerChannelHostTest, FirstIdsAreTheListeningChannelsThenEachWorker) {
  int id = 0;
  OnControlThread([&] { id = host->GetId(); });
  ServicePeerProcess first;
  ServicePeerProcess second;
  EXPECT_EQ(first.Connect(2, name), id + 1);
  EXPECT_EQ(second.Connect(2, name), id + 2);
  EXPECT_TRUE(WaitForRoutedCount(2));
}

TEST_F(ServerChannelHostTest, AKilledClientLeavesTheRoutingTable) {
  ServicePeerProcess first;
  ServicePeerProcess second;
  ASSERT_TRUE(first.Connect(2, name));
  ASSERT_TRUE(second.Connect(2, name));
  ASSERT_TRUE(WaitForRoutedCount(2));
  // After the process is killed, the host drops that client, so the count goes from 2 to 1.
  first.process().kill();
  EXPECT_TRUE(WaitForRoutedCount(1));
}

TEST_F(ServerChannelHostTest, AWorkerNeverConnectedIsClosedAndRemoved) {
  std::string worker_name;
  // This asks for a worker on the listening channel and then leaves without ever connecting to it,
  // so the host's 300 ms worker-connect limit closes that worker.
  OnControlThread([&] {
    auto listening = base::MakeRefCounted<ClientChannel>();
    ASSERT_TRUE(listening->Connect(name, 5000));
    ASSERT_TRUE(listening->SendWithTimeout(new ChannelMsg_ClientHostRequestService(&worker_name), 5000));
    listening->Close();
  });
  ASSERT_FALSE(worker_name.empty());
  EXPECT_TRUE(WaitForRoutedCount(0));
  EXPECT_GE(log.Count("was not connected in time"), 1);
  // The name that was handed out leads nowhere now; the next client gets a fresh worker.
  ServicePeerProcess client;
  EXPECT_TRUE(client.Connect(2, name));
}

// The holder connects to the listening pipe and never sends anything; the host's 300 ms hold limit
// ends that connection and reopens the pipe.
TEST_F(ServerChannelHostTest, AClientHoldingTheListeningPipeIsCutOffSoOthersGetIn) {
  base::scoped_refptr<ClientChannel> holder;
  OnControlThread([&] {
    holder = base::MakeRefCounted<ClientChannel>();
    ASSERT_TRUE(holder->Connect(name, 5000));
  });
  ServicePeerProcess client;
  std::optional<int> id;
  // Attempts can fail while the holder still has the pipe, so up to 10 are made.
  for (int attempt = 0; attempt < 10 && !id; ++attempt) id = client.Connect(2, name);
  EXPECT_TRUE(id);
  EXPECT_GE(log.Count("too long; reopening it"), 1);
  OnControlThread([&] { holder->Close(); });
}

TEST_F(ServerChannelHostTest, SendsToTheServersOwnIdOrWithoutBytesAreRefused) {
  OnControlThread([&] {
    auto buffer = base::MakeRefCounted<MessageBuffer>("abc", 3);
    auto empty = base::MakeRefCounted<MessageBuffer>("", 0);
    // The host refuses a send to its own id, with an empty buffer or with no buffer; the last
    // refusal is because no client is routed yet.
    EXPECT_FALSE(host->Send(host->GetId(), buffer.get(), -1));
    EXPECT_FALSE(host->Send(-1, empty.get(), -1));
    EXPECT_FALSE(host->Send(-1, nullptr, -1));
    EXPECT_FALSE(host->Send(-1, buffer.get(), -1));  // nobody routed yet
  });
}

TEST_F(ServerChannelHostTest, ARequestAfterCloseGetsNoWorker) {
  OnControlThread([&] { host->Close(); });
  // This is called from the test thread after Close and yields an empty name.
  EXPECT_EQ(host->OnRequestService(), "");
}

TEST_F(ServerChannelHostTest, MalformedFramesOnTheListeningPipeDoNotStopTheServer) {
  auto hello = [] {
    IPC::Message message(IPC::kRoutingIdNone, IPC::kHelloMessageType, IPC::Message::kPriorityNormal);
    message.WriteInt(1);
    return linkcore_testing::ToHex(message.data(), message.size());
  };
  // Header of a message far larger than any channel takes; a routing message on the listening
  // channel; a request without its sync header.
  std::string oversized = hello() + "f0ffff7fffffff7f2200000002000000";
  IPC::Message routing(IPC::kRoutingIdControl, ChannelMsg_RoutingMessage::kType, IPC::Message::kPriorityNormal);
  routing.WriteInt(-1);
  IPC::Message bare_request(IPC::kRoutingIdControl, ChannelMsg_ClientHostRequestService::kType,
                            IPC::Message::kPriorityNormal);
  bare_request.set_sync();
  // Each of the three byte strings begins with a hello frame, and each goes over a raw connection
  // of its own.
  for (const std::string& bytes : { oversized, hello() + linkcore_testing::ToHex(routing.data(), routing.size()),
                                    hello() + linkcore_testing::ToHex(bare_request.data(), bare_request.size()) }) {
    // The pipe is briefly missing while the server re-creates it after the previous connection.
    bool served = false;
    for (int attempt = 0; attempt < 40 && !served; ++attempt) {
      ks_testing::ChildProcess raw((ks_testing::BinDir() / "linkcore_channel_peer").string(), { "raw", "\\\\.\\pipe\\vpipc." + name, bytes });
      // Any answer other than "open 0" counts as a failed open; the loop sleeps 50 ms and tries
      // again, up to 40 times.
      if (raw.waitForLine("open ", std::chrono::seconds(20)) != "open 0") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      // The server ends each of these connections, by error or by the hold limit.
      EXPECT_TRUE(raw.waitForLine("closed", std::chrono::seconds(20)));
      served = true;
    }
    EXPECT_TRUE(served);
  }
  // A normal client still connects after the malformed frames, which shows the server kept
  // listening.
  ServicePeerProcess client;
  std::optional<int> id;
  for (int attempt = 0; attempt < 10 && !id; ++attempt) id = client.Connect(2, name);
  EXPECT_TRUE(id);
}

TEST_F(ServerChannelHostTest, AConnectedClientChannelTakesItsOwnNameAgainAndRefusesAnother) {
  OnControlThread([&] {
    auto channel = base::MakeRefCounted<ClientChannel>();
    ASSERT_TRUE(channel->Connect(name, 5000));
    const int id = channel->GetId();
    // A second connection to the listening pipe would be refused as busy: true means none was made.
    EXPECT_TRUE(channel->Connect(name, 5000));
    EXPECT_FALSE(channel->Connect(name + "x", 5000));
    EXPECT_EQ(channel->GetId(), id);
    EXPECT_EQ(channel->GetName(), name);
    // Still the first connection: the server answers the id query on it.
    int queried = -1;
    EXPECT_TRUE(channel->SendWithTimeout(new ChannelMsg_ClientQueryId(&queried), 5000));
    EXPECT_EQ(queried, id);
    channel->Close();
  });
}

TEST_F(ServerChannelHostTest, MessagesAServerChannelTakesBeforeConnectLeaveFirstInOrder) {
  const std::string channel_name = name + "q";
  base::scoped_refptr<ServerChannel> channel;
  OnControlThread([&] {
    channel = base::MakeRefCounted<ServerChannel>();
    // These two sends come before Connect and are held by the channel, then delivered ahead of
    // anything sent after it.
    EXPECT_TRUE(channel->Send(linkcore_testing::MakeMessage(1, "first")));
    EXPECT_TRUE(channel->Send(linkcore_testing::MakeMessage(2, "second")));
    EXPECT_TRUE(channel->Connect(channel_name));
    EXPECT_TRUE(channel->Send(linkcore_testing::MakeMessage(3, "third")));
  });
  linkcore_testing::ChannelHarness client;
  // The harness opens the other end in client mode and waits up to 20000 ms for all three
  // messages.
  ASSERT_TRUE(client.Open(channel_name, IPC::Channel::kClientMode));
  ASSERT_TRUE(client.WaitForMessages(3, 20000));
  std::vector<std::uint32_t> types;
  for (const IPC::Message& message : client.messages()) types.push_back(message.Type());
  EXPECT_EQ(types, (std::vector<std::uint32_t> { 1, 2, 3 }));
  // The harness end is destroyed first, then the server channel is closed on the control thread
  // and its reference dropped there.
  client.Destroy();
  OnControlThread([&] {
    channel->Close();
    channel = nullptr;
  });
}

}  // namespace
