#pragma once
// On each worker channel of the server: hands routed data from that channel's client to the host.
// What it handed over stays held until it is delivered to the server's listeners, or written to the
// client it was routed to, or dropped: a slow listener or a slow client so makes the server stop
// reading the senders instead of holding their messages (see BoundedReadFilter).
//
// Threads: the I/O thread; Hold and Delivered from any thread.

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
