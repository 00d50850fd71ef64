/*
 * Drives one IPC::Channel end from a test thread. The channel is built on the calling thread with
 * the harness as its listener, while connecting, sending and deletion are posted to the IPC I/O
 * thread, which something such as IoThreadScope must have running. The callbacks record
 * connections, errors and copied messages under mutex_ and notify changed_, so the Wait methods
 * can block the test thread with a time limit until a count is reached.
 */
#include "support/ChannelHarness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"

namespace linkcore_testing {

using base::BaseThread;

// Base library first, then the I/O thread; the destructor undoes them in reverse order.
IoThreadScope::IoThreadScope() {
  base::StartUpMain::StartupBaseLib();
  base::BaseThreadRunner::StartThread(BaseThread::IPC_IO_THREAD);
}

IoThreadScope::~IoThreadScope() {
  base::BaseThreadRunner::StopThread(BaseThread::IPC_IO_THREAD);
  base::StartUpMain::ShutdownBaseLib();
}

ChannelHarness::~ChannelHarness() { Destroy(); }

void ChannelHarness::Create(const std::string& channel_id, IPC::Channel::Mode mode) {
  channel_ = std::make_unique<IPC::Channel>(channel_id, mode, this);
}

bool ChannelHarness::Open(const std::string& channel_id, IPC::Channel::Mode mode) {
  Create(channel_id, mode);
  return Connect();
}

bool ChannelHarness::Connect() {
  bool connected = false;
  // connected is captured by reference, which holds only because RunOnIoThread waits for the task
  // to finish.
  RunOnIoThread([&connected](IPC::Channel* channel) { connected = channel->Connect(); });
  return connected;
}

void ChannelHarness::Send(IPC::Message* message) {
  IPC::Channel* channel = channel_.get();
  // Does not wait: the raw channel pointer is captured, so the channel has to outlive the posted
  // task, which hands the message to the channel's Send.
  BaseThread::PostTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([channel, message] { channel->Send(message); }));
}

void ChannelHarness::RunOnIoThread(std::function<void(IPC::Channel*)> function) {
  IPC::Channel* channel = channel_.get();
  BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([channel, function] { function(channel); }), -1);
}

void ChannelHarness::Destroy() {
  if (!channel_) return;
  // Ownership is released before posting, so channel_ is null at once and a second Destroy, or the
  // destructor, returns early; the waited task deletes the channel on the I/O thread.
  IPC::Channel* channel = channel_.release();
  BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([channel] { delete channel; }), -1);
}

bool ChannelHarness::WaitUntil(int timeout_ms, const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> hold(mutex_);
  // The predicate form checks ready under the lock before waiting and after every wake, and
  // returns its last value: false only when time ran out with ready still false.
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), ready);
}

bool ChannelHarness::WaitConnected(int timeout_ms) {
  return WaitUntil(timeout_ms, [this] { return connected_count_ > 0; });
}

bool ChannelHarness::WaitForError(int timeout_ms) {
  return WaitUntil(timeout_ms, [this] { return error_count_ > 0; });
}

bool ChannelHarness::WaitForMessages(std::size_t count, int timeout_ms) {
  return WaitUntil(timeout_ms, [this, count] { return messages_.size() >= count; });
}

std::int32_t ChannelHarness::connected_pid() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return connected_pid_;
}

int ChannelHarness::connected_count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return connected_count_;
}

int ChannelHarness::error_count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return error_count_;
}

std::vector<IPC::Message> ChannelHarness::messages() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return messages_;
}

bool ChannelHarness::OnMessageReceived(const IPC::Message& message) {
  std::lock_guard<std::mutex> hold(mutex_);
  messages_.push_back(message);
  changed_.notify_all();
  return true;
}

void ChannelHarness::OnChannelConnected(std::int32_t peer_pid) {
  std::lock_guard<std::mutex> hold(mutex_);
  connected_pid_ = peer_pid;
  ++connected_count_;
  changed_.notify_all();
}

void ChannelHarness::OnChannelError() {
  // on_error runs before mutex_ is taken, so a hook that destroys the channel or calls an accessor
  // does not block on the non-recursive mutex.
  if (on_error) on_error();
  std::lock_guard<std::mutex> hold(mutex_);
  ++error_count_;
  changed_.notify_all();
}

IPC::Message* MakeMessage(std::uint32_t type, const std::string& data) {
  auto* message = new IPC::Message(IPC::kRoutingIdControl, type, IPC::Message::kPriorityNormal);
  // The caller owns the returned message until it passes it to Send; empty data writes nothing to
  // the payload.
  if (!data.empty()) message->WriteData(data.data(), static_cast<int>(data.size()));
  return message;
}

std::string ToHex(const void* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

std::string UniqueName(const std::string& what) {
  static std::atomic<int> counter { 0 };
  // The pid keeps processes apart and the counter keeps calls apart: UniqueName("proxy") in
  // process 4242 gives test.proxy.4242.0, then test.proxy.4242.1.
  return "test." + what + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
}

}  // namespace linkcore_testing
