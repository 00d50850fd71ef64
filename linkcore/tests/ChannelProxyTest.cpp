// A server channel proxy on the control thread, its peer a plain client channel in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/IpcRuntime.h"
#include "ipc/ChannelProxy.h"
#include "support/ChannelHarness.h"
#include "support/EventLog.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/MessageLoop.h"
#include "vpbase/WaitableEvent.h"

namespace {

using base::BaseThread;
using linkcore_testing::EventLog;

void OnControlThread(std::function<void()> function) {
  ASSERT_TRUE(BaseThread::PostWaitableTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
                                           base::Bind([](std::function<void()>* f) { (*f)(); }, &function), 30000));
}

class RecordingFilter : public IPC::ChannelProxy::MessageFilter {
 public:
  RecordingFilter(EventLog* log, std::string name, std::set<std::uint32_t> wanted)
      : log_(log), name_(std::move(name)), wanted_(std::move(wanted)) {}

  void OnAttached(IPC::Channel*) override { log_->Add(name_ + " attached"); }
  void OnDetached() override { log_->Add(name_ + " detached"); }
  void OnChannelConnected(std::int32_t pid) override { log_->Add(name_ + " connected " + std::to_string(pid)); }
  void OnChannelError() override { log_->Add(name_ + " error"); }
  void OnClosing() override { log_->Add(name_ + " closing"); }
  bool OnMessageReceived(const IPC::Message& message) override {
    if (!wanted_.count(message.Type())) return false;
    log_->Add(name_ + " msg " + std::to_string(message.Type()));
    return true;
  }

 private:
  ~RecordingFilter() override = default;
  EventLog* log_;
  std::string name_;
  std::set<std::uint32_t> wanted_;
};

class RecordingListener : public IPC::Channel::Listener {
 public:
  explicit RecordingListener(EventLog* log) : log_(log) {}
  bool OnMessageReceived(const IPC::Message& message) override {
    log_->Add(std::string("listener msg ") + std::to_string(message.Type()) +
              (BaseThread::CurrentlyOn(BaseThread::IPC_CONTROL_THREAD) ? "" : " off-thread"));
    return true;
  }
  void OnChannelConnected(std::int32_t pid) override { log_->Add("listener connected " + std::to_string(pid)); }
  void OnChannelError() override { log_->Add("listener error"); }

 private:
  EventLog* log_;
};

// Notes each error call, and whether its channel had been closed by the time the call ended. A call
// lasts a moment, so that a close that does not wait for it returns while it is under way.
class ClosingRaceListener : public IPC::Channel::Listener {
 public:
  bool OnMessageReceived(const IPC::Message&) override { return true; }
  void OnChannelError() override {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (closed) ++calls_ended_after_close;
  }

  std::atomic<bool> entered { false };
  std::atomic<bool> closed { false };
  std::atomic<int> calls_ended_after_close { 0 };
};

class ChannelProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IpcRuntime::Get().Start());
    OnControlThread([&] {
      proxy = std::make_unique<IPC::ChannelProxy>(
          name, IPC::Channel::kServerMode, &listener,
          BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD));
    });
  }
  void TearDown() override {
    OnControlThread([&] { proxy.reset(); });
    client.Destroy();
    IpcRuntime::Get().Stop();
  }
  IPC::ChannelProxy::MessageFilter* Filter(const std::string& filter_name, std::set<std::uint32_t> wanted = {}) {
    return new RecordingFilter(&log, filter_name, std::move(wanted));
  }
  void ConnectClient() {
    ASSERT_TRUE(client.Open(name, IPC::Channel::kClientMode));
    ASSERT_TRUE(log.WaitFor(connected_event));
  }

  ks_testing::TempHome home;
  std::string name = linkcore_testing::UniqueName("proxy");
  std::string connected_event = "listener connected " + std::to_string(getpid());
  EventLog log;
  EventLog second_log;  // outlives the filters, which hear their closing on the I/O thread
  base::WaitableEvent added { true, false };  // outlives the I/O thread's wait on it
  RecordingListener listener { &log };
  std::unique_ptr<IPC::ChannelProxy> proxy;
  linkcore_testing::ChannelHarness client;
};

TEST_F(ChannelProxyTest, FilterAddedBeforeTheConnectionHearsOfItBeforeTheListener) {
  OnControlThread([&] { proxy->AddFilter(Filter("f")); });
  ConnectClient();
  std::string pid = std::to_string(getpid());
  int attached = log.IndexOf("f attached");
  int filter_connected = log.IndexOf("f connected " + pid);
  ASSERT_GE(attached, 0);
  ASSERT_GE(filter_connected, 0);
  EXPECT_LT(attached, filter_connected);
  EXPECT_LT(filter_connected, log.IndexOf(connected_event));
}

TEST_F(ChannelProxyTest, FilterAddedAfterTheConnectionIsAttachedThenToldThePeerPid) {
  ConnectClient();
  proxy->AddFilter(Filter("late"));  // from another thread than the listener's
  std::string connected = "late connected " + std::to_string(getpid());
  ASSERT_TRUE(log.WaitFor(connected));
  EXPECT_LT(log.IndexOf("late attached"), log.IndexOf(connected));
}

// No pipe's: a wait for its completions only takes the others' from the port and keeps them.
class NobodysHandler : public base::MessagePumpForIO::IOHandler {
  void OnIoCompletion(base::MessagePumpForIO::IOContext*, DWORD, DWORD) override {}
};

// The I/O loop takes its tasks and completions in turns, so a channel's error can be handled before
// the task that installs a filter added earlier; the filter hears of it all the same. (A client's
// worker filter is how its service learns that the server is gone.)
TEST_F(ChannelProxyTest, FilterAddedBeforeAnErrorIsHandledHearsOfItBeforeItsInstallingTaskRuns) {
  ConnectClient();
  client.RunOnIoThread([&](IPC::Channel*) {
    client.DestroyOnIoThread();
    // The server end's error is taken from the port and waits; the filter's task comes after it.
    NobodysHandler nobody;
    base::MessageLoopForIO::current()->WaitForIOCompletion(0, &nobody);
    proxy->AddFilter(Filter("late"));
  });
  ASSERT_TRUE(log.WaitFor("listener error"));
  EXPECT_EQ(log.Count("late error"), 1);
  EXPECT_LT(log.IndexOf("late attached"), log.IndexOf("late error"));
}

TEST_F(ChannelProxyTest, EarliestWillingFilterConsumesAndTheRestReachTheListenerOnItsThread) {
  OnControlThread([&] {
    proxy->AddFilter(Filter("first", { 7 }));
    proxy->AddFilter(Filter("second", { 7, 8 }));
  });
  ConnectClient();
  for (std::uint32_t type : { 7u, 8u, 9u }) client.Send(linkcore_testing::MakeMessage(type));
  ASSERT_TRUE(log.WaitFor("listener msg 9"));
  EXPECT_EQ(log.Count("first msg 7"), 1);
  EXPECT_EQ(log.Count("second msg 7"), 0);
  EXPECT_EQ(log.Count("second msg 8"), 1);
  EXPECT_EQ(log.Count("listener msg 7"), 0);
  EXPECT_EQ(log.Count("listener msg 8"), 0);
}

TEST_F(ChannelProxyTest, ClosingTwiceClosesOnceAndRemovingAStrangerDoesNothing) {
  auto* stranger = Filter("stranger");
  base::scoped_refptr<IPC::ChannelProxy::MessageFilter> keep(stranger);
  OnControlThread([&] {
    proxy->AddFilter(Filter("f"));
    proxy->RemoveFilter(stranger);
  });
  ConnectClient();
  OnControlThread([&] {
    proxy->Close();
    proxy->Close();
    proxy.reset();
  });
  ASSERT_TRUE(log.WaitFor("f detached"));
  ASSERT_TRUE(client.WaitForError(20000));
  EXPECT_EQ(log.Count("f closing"), 1);
  EXPECT_EQ(log.Count("f detached"), 1);
  EXPECT_EQ(log.Count("listener error"), 0);  // the listener was cleared by Close
  EXPECT_EQ(log.Count("stranger detached"), 0);
}

TEST_F(ChannelProxyTest, FiltersAddedAtOnceHearThatThePipeCouldNotBeCreated) {
  std::unique_ptr<IPC::ChannelProxy> second;
  RecordingListener second_listener { &second_log };
  // The I/O thread waits until the filter has been added, as it would be on a busy I/O thread.
  BaseThread::PostTask(BaseThread::IPC_IO_THREAD, FROM_HERE,
                       base::Bind([](base::WaitableEvent* event) { event->Wait(); }, &added));
  OnControlThread([&] {
    second = std::make_unique<IPC::ChannelProxy>(name, IPC::Channel::kServerMode, &second_listener,
                                                 BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD));
    EXPECT_FALSE(second->pipe_created());
    second->AddFilter(new RecordingFilter(&second_log, "f", {}));
  });
  added.Signal();
  EXPECT_TRUE(second_log.WaitFor("f error"));
  EXPECT_TRUE(second_log.WaitFor("listener error"));
  OnControlThread([&] { second.reset(); });
  EXPECT_TRUE(second_log.WaitFor("f detached"));
}

// A proxy destroyed on another thread than its listener's, while its error is being delivered:
// once the destructor has returned, no call of the listener is under way or to come, so the
// listener may go. Half of the rounds close at once (racing the delivery, for the thread
// sanitizer), half while the listener is being called.
TEST_F(ChannelProxyTest, ClosingOnAnotherThreadWaitsForTheListenerCallUnderWay) {
  constexpr int kRounds = 40;
  std::vector<std::unique_ptr<ClosingRaceListener>> listeners;
  for (int round = 0; round < kRounds; ++round) {
    listeners.push_back(std::make_unique<ClosingRaceListener>());
    ClosingRaceListener* listener = listeners.back().get();
    std::unique_ptr<IPC::ChannelProxy> failing;
    // The name is the fixture's: the pipe cannot be made, and the listener hears an error.
    OnControlThread([&] {
      failing = std::make_unique<IPC::ChannelProxy>(name, IPC::Channel::kServerMode, listener,
                                                    BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD));
    });
    if (round % 2 == 1) {
      ASSERT_TRUE(ks_testing::WaitUntil([&] { return listener->entered.load(); }));
    }
    failing.reset();
    listener->closed = true;
  }
  // Every error task has been posted and has run.
  ASSERT_TRUE(BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([] {}), 30000));
  OnControlThread([] {});
  for (const auto& listener : listeners) EXPECT_EQ(listener->calls_ended_after_close.load(), 0);
}

// A listener may destroy its own proxy from inside a call: the close runs on the listener thread and
// does not wait for the call that made it.
TEST_F(ChannelProxyTest, AListenerMayDestroyItsProxyFromItsOwnCall) {
  std::unique_ptr<IPC::ChannelProxy> failing;
  struct SelfClosingListener : IPC::Channel::Listener {
    bool OnMessageReceived(const IPC::Message&) override { return true; }
    void OnChannelError() override {
      proxy->reset();
      log->Add("closed from the call");
    }
    std::unique_ptr<IPC::ChannelProxy>* proxy = nullptr;
    EventLog* log = nullptr;
  } self_closing;
  self_closing.proxy = &failing;
  self_closing.log = &second_log;
  OnControlThread([&] {
    failing = std::make_unique<IPC::ChannelProxy>(name, IPC::Channel::kServerMode, &self_closing,
                                                  BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD));
  });
  ASSERT_TRUE(second_log.WaitFor("closed from the call"));
  OnControlThread([&] { EXPECT_EQ(failing, nullptr); });
}

}  // namespace
