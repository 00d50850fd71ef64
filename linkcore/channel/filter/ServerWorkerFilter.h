#pragma once
// On each worker channel of the server: hands routed data from that channel's client to the host.

#include "channel/GuardedRef.h"
#include "channel/filter/MessageFilter.h"

class ServerChannelHost;

class ServerWorkerFilter : public MessageFilter {
 public:
  ServerWorkerFilter(int worker_id, ServerChannelHost* host) : worker_id_(worker_id), host_(host) {}

  void OnClosing() override { host_.Cut(); }
  bool OnMessageReceived(const IPC::Message& message) override;

 private:
  ~ServerWorkerFilter() override = default;
  const int worker_id_;
  GuardedRef<ServerChannelHost> host_;
};
