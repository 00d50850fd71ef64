#pragma once
// The client side of a service: asks the server's listening channel for a worker channel, drops the
// listening channel, connects to the worker and learns its communication id there. Everything the
// client sends and receives then travels over the worker channel.
//
// Threads: Init, Close and Send on the control thread (0), the creator loop of both channels; the
// worker filter calls in on the I/O thread (2); the delegate lives on the callback thread (3).

#include <atomic>
#include <memory>
#include <string>

#include "channel/ChannelHost.h"
#include "channel/ClientChannel.h"
#include "channel/ControlMessages.h"
#include "channel/ListenerDeliveries.h"
#include "channel/filter/ClientWorkerFilter.h"

class ClientChannelHost : public ChannelHost {
 public:
  // Every set-up wait together stays within the 10 s a client's connect may take.
  static constexpr int kListenAttempts = 3;
  static constexpr int kListenRetrySleepMs = 200;
  static constexpr std::int32_t kQueryIdTimeoutMs = 1000;
  static constexpr std::int32_t kRequestServiceTimeoutMs = 3000;
  static constexpr std::int32_t kWorkerQueryIdTimeoutMs = 3000;

  ClientChannelHost() = default;

  bool Init(const std::string& name) override;
  void Close() override;
  Iterator* CreateIterator() override;
  int GetId() override { return id_; }
  std::string GetName() override { return worker_name_; }
  void RegisterMessageDelegate(MessageDelegate* delegate) override;
  bool Send(int target_id, MessageBuffer* buffer, int tag) override;

  // Thread 2, from the worker filter; `from` hears when the listeners have had the message.
  void OnRoutingMessage(int source_id, RoutingMessageParams params, base::scoped_refptr<ClientWorkerFilter> from);
  // Reported once: every send the failed channel refuses afterwards raises its error again.
  void OnChannelError();

 private:
  class IteratorImpl;

  ~ClientChannelHost() override;

  // Thread 3: every message read by then, in order.
  void DeliverQueued();
  void DeliverStatus(int code);
  void ReplaceDelegate(std::unique_ptr<MessageDelegate> delegate);

  base::scoped_refptr<ClientChannel> worker_;
  base::scoped_refptr<ClientWorkerFilter> worker_filter_;
  std::string worker_name_;
  int id_ = -1;
  std::unique_ptr<MessageDelegate> delegate_;  // thread 3
  bool connected_ = false;
  std::atomic<bool> failure_reported_ { false };
  ListenerDeliveries deliveries_;
};
