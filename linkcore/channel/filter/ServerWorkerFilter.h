#pragma once
// On each worker channel of the server: hands routed data from that channel's client to the host.
// What it handed over stays held until it is delivered to the server's listeners, or routed, or
// dropped: slow listeners of the server, or a control thread that falls behind, so make the server
// stop reading the senders instead of holding their messages (see BoundedReadFilter). A client that
// reads slowly holds back nobody: what is routed to it counts against its own bound
// (ServerChannel).
//
// Threads: the I/O thread; Delivered from any thread.

#include "channel/GuardedRef.h"
#include "channel/filter/BoundedReadFilter.h"

class ServerChannelHost;

class ServerWorkerFilter : public BoundedReadFilter {
 public:
  ServerWorkerFilter(int worker_id, ServerChannelHost* host);

  void OnClosing() override;
  bool OnMessageReceived(const IPC::Message& message) override;

 private:
  ~ServerWorkerFilter() override = default;

  const int worker_id_;
  GuardedRef<ServerChannelHost> host_;
};
