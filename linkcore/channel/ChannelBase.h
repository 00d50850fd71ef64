#pragma once
// What the client and server channels have in common: a named channel that a host sends on and
// adds filters to, and that hears its channel's events as the channel layer's listener.

#include <cstdint>
#include <string>

#include "ipc/Channel.h"
#include "ipc/ChannelProxy.h"
#include "ipc/Message.h"
#include "vpbase/RefCountedThreadSafe.h"

class ChannelBase : public base::RefCountedThreadSafe<ChannelBase>, public IPC::Channel::Listener {
 public:
  // Virtual slots after the listener's, in this order.
  bool OnMessageReceived(const IPC::Message& message) override {
    (void)message;
    return false;
  }
  void OnChannelConnected(std::int32_t peer_pid) override { (void)peer_pid; }
  void OnChannelError() override {}
  virtual bool Connect(const std::string& name) = 0;
  virtual bool Close() = 0;
  virtual std::string GetName() = 0;
  virtual int GetId() = 0;
  // Takes the message, also when it returns false.
  virtual bool Send(IPC::Message* message) = 0;
  virtual void AddFilter(IPC::ChannelProxy::MessageFilter* filter) = 0;
  virtual void RemoveFilter(IPC::ChannelProxy::MessageFilter* filter) = 0;

 protected:
  friend struct base::DefaultRefCountedThreadSafeTraits<ChannelBase>;
  ~ChannelBase() override = default;
};
