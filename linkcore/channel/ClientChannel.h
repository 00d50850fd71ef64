#pragma once
// The client end of a channel: a synchronous channel that asks the server for its communication id
// on connecting and can block for replies. Sends from its creator loop go straight to the channel;
// sends from other threads go through a synchronous message filter.
//
// Threads: connected and closed on its creator loop (the control thread in the library); Send from
// any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "channel/ChannelBase.h"
#include "ipc/SyncChannel.h"
#include "ipc/SyncMessageFilter.h"
#include "vpbase/MessageLoopProxy.h"
#include "vpbase/WaitableEvent.h"

class ClientChannel : public ChannelBase {
 public:
  ClientChannel() = default;

  void OnChannelError() override;
  // Waits without limit for the id query's reply.
  bool Connect(const std::string& name) override;
  // False when no reply to the id query came within timeout_ms.
  bool Connect(const std::string& name, std::int32_t timeout_ms);
  bool Close() override;
  std::string GetName() override { return name_; }
  int GetId() override { return id_; }
  bool Send(IPC::Message* message) override;
  // A synchronous message sent from the creator loop waits at most timeout_ms for its reply.
  bool SendWithTimeout(IPC::Message* message, std::int32_t timeout_ms);
  void AddFilter(IPC::ChannelProxy::MessageFilter* filter) override;
  void RemoveFilter(IPC::ChannelProxy::MessageFilter* filter) override;

 private:
  ~ClientChannel() override;
  void CloseImpl();

  std::unique_ptr<IPC::SyncChannel> channel_;
  base::scoped_refptr<IPC::SyncMessageFilter> sync_filter_;
  std::string name_;
  base::scoped_refptr<base::MessageLoopProxy> creator_loop_;
  int id_ = -1;
  bool connected_ = false;
  base::WaitableEvent shutdown_event_ { true, false };
};
