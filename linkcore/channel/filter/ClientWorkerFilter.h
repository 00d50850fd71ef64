#pragma once
// On the client's worker channel: hands routed data from the server to the host, and tells the host
// when the channel fails. What it handed over stays held until the listeners have had it: a slow
// listener so makes the client stop reading instead of holding what the server sends (see
// BoundedReadFilter).
//
// Threads: the I/O thread; Delivered from any thread.

#include "channel/GuardedRef.h"
#include "channel/filter/BoundedReadFilter.h"

class ClientChannelHost;

class ClientWorkerFilter : public BoundedReadFilter {
 public:
  explicit ClientWorkerFilter(ClientChannelHost* host) : host_(host) {}

  void OnChannelError() override;
  void OnClosing() override;
  bool OnMessageReceived(const IPC::Message& message) override;
  void CutHost() { host_.Cut(); }

 private:
  ~ClientWorkerFilter() override = default;
  GuardedRef<ClientChannelHost> host_;
};
