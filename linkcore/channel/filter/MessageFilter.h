#pragma once
// Base of linkcore's control-message filters: remembers the channel it runs on so that it can answer
// there. Runs on the I/O thread.

#include "ipc/ChannelProxy.h"
#include "ipc/Message.h"

class MessageFilter : public IPC::ChannelProxy::MessageFilter, public IPC::Message::Sender {
 public:
  void OnAttached(IPC::Channel* channel) override { channel_ = channel; }
  void OnClosing() override { channel_ = nullptr; }

  // Without a channel (not attached yet, or closing) the message is freed.
  bool Send(IPC::Message* message) override {
    if (!channel_) {
      delete message;
      return false;
    }
    return channel_->Send(message);
  }

 protected:
  ~MessageFilter() override = default;
  IPC::Channel* channel() const { return channel_; }

 private:
  IPC::Channel* channel_ = nullptr;
};
