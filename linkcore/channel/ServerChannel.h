#pragma once
// One server end: the listening channel or a worker channel handed to one client. Messages sent
// before the channel is connected wait in order; once the pipe has failed or been closed, sends fail.
// What waits to be written to the client is bounded (64 MiB; lower in tests: WaitSettings), each
// message counting its bytes and the objects that carry them: a send that would pass the bound cuts
// the client off instead, unless nothing waits for it (a lone message goes whatever its size). The
// channel closes, what waited for it is dropped, and the host hears of it as of any failure; the
// client hears of it when it reads again. So a client that stops reading holds back no sender and
// costs the server no more than its bound and one message.
//
// Threads: made, connected, used and closed on the control thread (thread 0), which is also its
// listener thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "channel/ChannelBase.h"
#include "ipc/ChannelProxy.h"
#include "vpbase/Callback.h"

class ServerChannel : public ChannelBase {
 public:
  ServerChannel();

  void OnChannelConnected(std::int32_t peer_pid) override;
  void OnChannelError() override;
  // Always true. An empty name makes a fresh channel id that carries a secret.
  bool Connect(const std::string& name) override;
  // Makes a new pipe instance of the name, then closes the current one: the name stays taken
  // throughout. pipe_created() tells whether the new instance could be made.
  void Reopen();
  bool Close() override;
  std::string GetName() override { return name_; }
  int GetId() override { return id_; }
  // False, the message dropped, when the channel is closed or failed, or when the message cuts the
  // client off.
  bool Send(IPC::Message* message) override;
  void AddFilter(IPC::ChannelProxy::MessageFilter* filter) override;
  void RemoveFilter(IPC::ChannelProxy::MessageFilter* filter) override;

  // False when the last Connect could not create the pipe (its name is taken).
  bool pipe_created() const { return proxy_ && proxy_->pipe_created(); }
  // True once a client's hello has been accepted.
  bool peer_connected() const { return peer_connected_; }
  // Runs (on thread 0) when the channel reports an error or cuts its client off.
  void set_error_callback(base::Closure callback) { error_callback_ = std::move(callback); }

 private:
  ~ServerChannel() override;
  void Open(IPC::Channel::Mode mode);
  // Counts the message against the bound until it is written or dropped; false when it would pass
  // the bound with something already waiting, and the client is cut off.
  bool CountUntilWritten(IPC::Message* message);
  // `waiting`: the bytes that would wait with the message that passed the bound.
  void CutOff(std::uint64_t waiting);

  std::unique_ptr<IPC::ChannelProxy> proxy_;
  std::deque<std::unique_ptr<IPC::Message>> queued_;  // sent before the proxy existed
  std::string name_;
  const int id_;
  bool connected_ = false;
  bool peer_connected_ = false;
  bool failed_ = false;
  base::Closure error_callback_;
  const std::uint64_t bound_;
  // What waits to be written, shared with the messages that count in it: they may outlive the channel.
  const std::shared_ptr<std::atomic<std::uint64_t>> unwritten_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};
