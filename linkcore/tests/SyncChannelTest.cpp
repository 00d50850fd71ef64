// A synchronous client channel on the control thread; the server end is a channel proxy whose
// filter answers each request type its own way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/IpcRuntime.h"
#include "ipc/ChannelProxy.h"
#include "ipc/SyncChannel.h"
#include "ipc/SyncMessageFilter.h"
#include "support/ChannelHarness.h"
#include "support/EventLog.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LogCapture.h"
#include "vpbase/MessageLoop.h"

namespace {

using base::BaseThread;
using linkcore_testing::EventLog;

constexpr std::uint32_t kAnswered = 100;      // replied with 42 at once
constexpr std::uint32_t kAnsweredLate = 101;  // replied with 42 after kLateMs
constexpr std::uint32_t kRefused = 102;       // replied with the error flag
constexpr std::uint32_t kCallsBack = 103;     // answered only after the client answered a request of ours
constexpr std::uint32_t kIgnored = 104;       // never answered
constexpr std::uint32_t kPaired = 105;        // held until a second one came; answered in reverse, with id + 7
constexpr std::uint32_t kNests = 106;         // answered with 50 once the client's nested request came
constexpr std::uint32_t kNested = 107;        // sent by the client while it waits for kNests: the held
                                              // reply to kNests goes first, then 60 for this one
constexpr std::uint32_t kServerAsksNested = 61;  // the server's request that makes the client nest
constexpr std::uint32_t kServerRequest = 60;  // the server's own synchronous request
constexpr std::uint32_t kPlain = 7;
constexpr int kLateMs = 400;

void OnThread(BaseThread::ID thread, std::function<void()> function) {
  ASSERT_TRUE(BaseThread::PostWaitableTask(thread, FROM_HERE,
                                           base::Bind([](std::function<void()>* f) { (*f)(); }, &function), 30000));
}

IPC::Message* Reply(const IPC::Message& request, int value) {
  IPC::Message* reply = IPC::SyncMessage::MakeReply(request);
  reply->WriteInt(value);
  return reply;
}

class AnsweringFilter : public IPC::ChannelProxy::MessageFilter {
 public:
  explicit AnsweringFilter(EventLog* log) : log_(log) {}

  void OnAttached(IPC::Channel* channel) override { channel_ = channel; }
  void OnClosing() override { channel_ = nullptr; }
  bool OnMessageReceived(const IPC::Message& message) override {
    if (message.IsReply()) {
      log_->Add("server got reply");
      if (held_) channel_->Send(held_.release());
      return true;
    }
    switch (message.Type()) {
      case kAnswered:
        channel_->Send(Reply(message, 42));
        return true;
      case kAnsweredLate:
        base::MessageLoop::current()->PostDelayedTask(
            FROM_HERE, base::Bind(&AnsweringFilter::SendLate, base::scoped_refptr<AnsweringFilter>(this),
                                  base::Passed(std::unique_ptr<IPC::Message>(Reply(message, 42)))),
            kLateMs);
        return true;
      case kRefused: {
        IPC::Message* reply = Reply(message, 42);
        reply->set_reply_error();
        channel_->Send(reply);
        return true;
      }
      case kCallsBack:
        HoldReplyAndAsk(message, 43, kServerRequest);
        return true;
      case kIgnored:
        return true;
      case kPaired:
        if (!paired_) {
          paired_.reset(new IPC::Message(message));
          return true;
        }
        channel_->Send(Reply(message, IPC::SyncMessage::MessageIdOf(message) + 7));
        channel_->Send(Reply(*paired_, IPC::SyncMessage::MessageIdOf(*paired_) + 7));
        paired_.reset();
        return true;
      case kNests:
        HoldReplyAndAsk(message, 50, kServerAsksNested);
        return true;
      case kNested:
        if (held_) channel_->Send(held_.release());
        channel_->Send(Reply(message, 60));
        return true;
      default:
        log_->Add("server msg " + std::to_string(message.Type()));
        return true;
    }
  }

 private:
  ~AnsweringFilter() override = default;
  // The reply waits while the client is asked a synchronous request of its own.
  void HoldReplyAndAsk(const IPC::Message& request, int value, std::uint32_t question) {
    held_.reset(Reply(request, value));
    int ignored = 0;
    channel_->Send(new IPC::SyncMessage(question, new IPC::ParamDeserializer<int>(&ignored)));
  }
  void SendLate(std::unique_ptr<IPC::Message> reply) {
    if (channel_) channel_->Send(reply.release());
  }

  EventLog* log_;
  IPC::Channel* channel_ = nullptr;
  std::unique_ptr<IPC::Message> held_;
  std::unique_ptr<IPC::Message> paired_;
};

class ClientListener : public IPC::Channel::Listener {
 public:
  explicit ClientListener(EventLog* log) : log_(log) {}
  bool OnMessageReceived(const IPC::Message& message) override {
    log_->Add("client msg " + std::to_string(message.Type()));
    if (message.Type() == kServerRequest) channel->Send(Reply(message, 1));
    if (message.Type() == kServerAsksNested) {
      int value = 0;
      bool answered = channel->Send(new IPC::SyncMessage(kNested, new IPC::ParamDeserializer<int>(&value)));
      log_->Add("nested " + std::to_string(answered) + " " + std::to_string(value));
      channel->Send(Reply(message, 1));
    }
    return true;
  }
  IPC::SyncChannel* channel = nullptr;

 private:
  EventLog* log_;
};

class SyncChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IpcRuntime::Get().Start());
    auto io_loop = BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD);
    OnThread(BaseThread::IPC_CALLBACK_THREAD, [&] {
      server = std::make_unique<IPC::ChannelProxy>(name, IPC::Channel::kServerMode, &server_listener, io_loop);
      server->AddFilter(new AnsweringFilter(&log));
    });
    OnThread(BaseThread::IPC_CONTROL_THREAD, [&] {
      client = std::make_unique<IPC::SyncChannel>(name, &listener, io_loop, &shutdown);
      listener.channel = client.get();
    });
  }
  void TearDown() override {
    OnThread(BaseThread::IPC_CONTROL_THREAD, [&] { client.reset(); });
    OnThread(BaseThread::IPC_CALLBACK_THREAD, [&] { server.reset(); });
    IpcRuntime::Get().Stop();
  }

  // Sends a request of the type from the control thread; the reply's int lands in *value.
  bool Request(std::uint32_t type, std::int32_t timeout_ms, int* value) {
    bool result = false;
    OnThread(BaseThread::IPC_CONTROL_THREAD, [&] {
      result = client->SendWithTimeout(new IPC::SyncMessage(type, new IPC::ParamDeserializer<int>(value)), timeout_ms);
    });
    return result;
  }

  ks_testing::TempHome home;
  logging::LogCapture capture;
  std::string name = linkcore_testing::UniqueName("sync");
  EventLog log;
  ClientListener listener { &log };
  struct : IPC::Channel::Listener {
    bool OnMessageReceived(const IPC::Message&) override { return true; }
  } server_listener;
  base::WaitableEvent shutdown { true, false };
  std::unique_ptr<IPC::ChannelProxy> server;
  std::unique_ptr<IPC::SyncChannel> client;
};

TEST_F(SyncChannelTest, PlainMessagesArePostedWithoutWaiting) {
  bool sent = false;
  OnThread(BaseThread::IPC_CONTROL_THREAD, [&] { sent = client->Send(linkcore_testing::MakeMessage(kPlain)); });
  EXPECT_TRUE(sent);
  EXPECT_TRUE(log.WaitFor("server msg 7"));
}

TEST_F(SyncChannelTest, RepliesAreReadIntoTheSendersVariable) {
  int value = 0;
  EXPECT_TRUE(Request(kAnswered, IPC::SyncChannel::kNoTimeout, &value));
  EXPECT_EQ(value, 42);
}

TEST_F(SyncChannelTest, AReplyWithTheErrorFlagFailsTheSendUnread) {
  int value = 0;
  EXPECT_FALSE(Request(kRefused, 5000, &value));
  EXPECT_EQ(value, 0);
}

TEST_F(SyncChannelTest, TimesOutAndDropsTheLateReply) {
  int value = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Request(kAnsweredLate, 100, &value));
  // The time-out's clock starts after `start`: the send never gives up sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return capture.Count("Dropping a reply that no send waits for") > 0; }));
  EXPECT_EQ(capture.Count("Dropping a reply that no send waits for"), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(log.Count("client msg " + std::to_string(IPC::kReplyMessageType)), 0);
  // The channel still works.
  EXPECT_TRUE(Request(kAnswered, 5000, &value));
}

TEST_F(SyncChannelTest, TheShutdownEventEndsAWaitAndRefusesLaterSends) {
  std::thread signaler([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shutdown.Signal();
  });
  int value = 0;
  EXPECT_FALSE(Request(kIgnored, IPC::SyncChannel::kNoTimeout, &value));
  signaler.join();
  EXPECT_FALSE(Request(kAnswered, IPC::SyncChannel::kNoTimeout, &value));
  EXPECT_EQ(value, 0);
}

TEST_F(SyncChannelTest, ABlockedSenderStillAnswersThePeersUnblockingRequest) {
  int value = 0;
  EXPECT_TRUE(Request(kCallsBack, 10000, &value));
  EXPECT_EQ(value, 43);
  EXPECT_EQ(log.Count("client msg " + std::to_string(kServerRequest)), 1);
  EXPECT_EQ(log.Count("server got reply"), 1);
}

// A send nested in another's wait: the outer reply, which arrives first, waits for the inner send
// to finish, and each send reads its own reply.
TEST_F(SyncChannelTest, ANestedSendReadsItsOwnReplyAndTheOuterOneWaitsForIt) {
  int value = 0;
  EXPECT_TRUE(Request(kNests, 10000, &value));
  EXPECT_EQ(value, 50);
  EXPECT_EQ(log.Count("nested 1 60"), 1);
  EXPECT_TRUE(log.WaitFor("server got reply"));
}

// Two threads other than the listener's send through one sync message filter at once; the peer
// answers them in reverse order, and each thread reads the reply to its own request.
TEST_F(SyncChannelTest, TwoThreadsSendingThroughAFilterEachGetTheirOwnReply) {
  auto filter = base::MakeRefCounted<IPC::SyncMessageFilter>(&shutdown);
  OnThread(BaseThread::IPC_CONTROL_THREAD, [&] { client->AddFilter(filter.get()); });
  // The filter sends once it is attached on the I/O thread; a request sent before is refused.
  ASSERT_TRUE(ks_testing::WaitUntil([&] {
    return filter->Send(linkcore_testing::MakeMessage(kPlain)) && log.Count("server msg 7") > 0;
  }));
  struct Sent {
    int id = -1;
    int value = 0;
    bool answered = false;
  } sent[2];
  auto send = [&](Sent* out) {
    auto* request = new IPC::SyncMessage(kPaired, new IPC::ParamDeserializer<int>(&out->value));
    out->id = IPC::SyncMessage::MessageIdOf(*request);
    out->answered = filter->Send(request);
  };
  std::thread first(send, &sent[0]);
  std::thread second(send, &sent[1]);
  first.join();
  second.join();
  for (const Sent& one : sent) {
    EXPECT_TRUE(one.answered);
    EXPECT_EQ(one.value, one.id + 7);
  }
  EXPECT_NE(sent[0].id, sent[1].id);
}

}  // namespace
