#pragma once
// On the server's listening channel: serves a client's request for a worker channel and tells the
// host when the listening connection comes and goes.

#include "channel/GuardedRef.h"
#include "channel/filter/MessageFilter.h"

class ServerChannelHost;

class ServerHostFilter : public MessageFilter {
 public:
  explicit ServerHostFilter(ServerChannelHost* host) : host_(host) {}

  void OnChannelConnected(std::int32_t peer_pid) override;
  void OnChannelError() override;
  bool OnMessageReceived(const IPC::Message& message) override;
  void CutHost() { host_.Cut(); }

 private:
  ~ServerHostFilter() override = default;
  GuardedRef<ServerChannelHost> host_;
};
