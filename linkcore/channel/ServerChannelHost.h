#pragma once
// The server side of a service. It listens on one pipe named after the service; a client that
// connects there asks for a worker channel and gets the one spare worker the host keeps ready. Every
// client so has a private worker channel, entered into the routing table under its id, and the host
// routes messages between clients and to its own listeners. A message for every client is held once,
// its bytes shared by each client's copy; a client that does not read is cut off alone once its
// bound waits for it (see ServerChannel), and leaves the routing table.
//
// Threads: Init, Close, Send, routing, the routing table and the spares are made on the control
// thread (0); the filters call in on the I/O thread (2) and only post; the delegate lives on the
// callback thread (3).

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "channel/ChannelHost.h"
#include "channel/ControlMessages.h"
#include "channel/GuardedRef.h"
#include "channel/ListenerDeliveries.h"
#include "channel/ServerChannel.h"
#include "channel/filter/ServerHostFilter.h"
#include "channel/filter/ServerWorkerFilter.h"
#include "vpbase/Lock.h"
#include "vpbase/WeakPtr.h"

class ServerChannelHost : public ChannelHost {
 public:
  ServerChannelHost();

  // False when the listening pipe could not be created (another server has the name).
  bool Init(const std::string& name) override;
  void Close() override;
  Iterator* CreateIterator() override;
  int GetId() override;
  std::string GetName() override;
  void RegisterMessageDelegate(MessageDelegate* delegate) override;
  bool Send(int target_id, MessageBuffer* buffer, int tag) override;

  // Thread 2, from the filters.
  std::string OnRequestService();
  // `from` hears when the data has been delivered or dropped.
  void OnRoutingMessage(int source_id, int target_id, RoutingMessageParams params,
                        base::scoped_refptr<ServerWorkerFilter> from);
  void OnHostChannelConnected();
  void OnHostChannelError();

  // Thread 0: hands the message to the client it names, or a copy sharing its bytes to every client
  // but the source.
  bool Route(int source_id, int target_id, IPC::Message* message);
  std::size_t routed_count() const { return routing_table_.size(); }

 private:
  class IteratorImpl;

  ~ServerChannelHost() override;

  void RouteTask(int source_id, int target_id, std::unique_ptr<IPC::Message> message,
                 base::scoped_refptr<ServerWorkerFilter> from, std::uint64_t weight);
  void ArmListeningHold();
  void MakeSpareWorker();
  void EnterRoute(base::scoped_refptr<ServerChannel> channel);
  void CheckWorkerConnected(int id);
  void OnWorkerChannelError(int id);
  void ReopenListening();
  void CheckListeningHold(std::uint64_t generation);
  // Thread 3: every message for this server's listeners read by then, in order.
  void DeliverQueued();
  void ReplaceDelegate(std::unique_ptr<MessageDelegate> delegate);

  base::scoped_refptr<ServerChannel> listening_;
  std::map<int, base::scoped_refptr<ServerChannel>> routing_table_;  // thread 0
  base::Lock spare_lock_;
  std::list<base::scoped_refptr<ServerChannel>> spares_;  // under spare_lock_
  base::scoped_refptr<ServerHostFilter> host_filter_;
  int id_ = -1;
  std::string name_;
  std::unique_ptr<MessageDelegate> delegate_;  // thread 3
  bool closed_ = false;                        // thread 0
  std::uint64_t listening_generation_ = 0;     // thread 0: one more on every reopen
  std::int64_t reopen_backoff_ms_ = 0;         // thread 0: 0 while the pipe could be created
  ListenerDeliveries deliveries_;
  base::WeakPtrFactory<ServerChannelHost> weak_factory_ { this };  // thread 0
};
