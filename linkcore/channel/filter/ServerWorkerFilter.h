#pragma once
// On each worker channel of the server: hands routed data from that channel's client to the host,
// and keeps what it handed over and the host has not yet delivered bounded: above
// 64 MiB (lower in tests: WaitSettings) the channel stops reading until that falls below half, so a slow listener makes
// the client's writes wait instead of the server's memory grow.
//
// Threads: the I/O thread; Delivered from any thread.

#include <atomic>
#include <cstdint>

#include "channel/GuardedRef.h"
#include "channel/filter/MessageFilter.h"

class ServerChannelHost;

class ServerWorkerFilter : public MessageFilter {
 public:
  ServerWorkerFilter(int worker_id, ServerChannelHost* host);

  void OnClosing() override;
  bool OnMessageReceived(const IPC::Message& message) override;
  // The host delivered (or dropped) `bytes` it had from this channel.
  void Delivered(std::uint64_t bytes);

 private:
  ~ServerWorkerFilter() override = default;
  void Resume();

  const std::uint64_t pause_above_bytes_;
  const int worker_id_;
  GuardedRef<ServerChannelHost> host_;
  std::atomic<std::uint64_t> undelivered_ { 0 };
  std::atomic<bool> paused_ { false };
};
