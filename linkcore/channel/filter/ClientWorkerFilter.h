#pragma once
// On the client's worker channel: hands routed data from the server to the host, and tells the host
// when the channel fails.

#include "channel/GuardedRef.h"
#include "channel/filter/MessageFilter.h"

class ClientChannelHost;

class ClientWorkerFilter : public MessageFilter {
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
