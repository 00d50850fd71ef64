#pragma once
// Lets threads other than a channel's listener thread send on it, synchronous requests included:
// each sender waits on its own event until the reply, a channel failure or the shutdown event.
//
// Threads: Send from any thread but the I/O thread; the filter calls on the I/O thread.

#include <memory>
#include <set>

#include "ipc/ChannelProxy.h"
#include "ipc/SyncMessage.h"
#include "vpbase/Lock.h"
#include "vpbase/MessageLoopProxy.h"
#include "vpbase/WaitableEvent.h"

namespace IPC {

class SyncMessageFilter : public ChannelProxy::MessageFilter, public Message::Sender {
 public:
  explicit SyncMessageFilter(base::WaitableEvent* shutdown_event);

  void OnAttached(Channel* channel) override;
  void OnChannelError() override;
  void OnClosing() override;
  bool OnMessageReceived(const Message& message) override;

  bool Send(Message* message) override;

 protected:
  ~SyncMessageFilter() override;

 private:
  void ForwardOnIoThread(std::unique_ptr<Message> message);
  void SignalAllPending();

  Channel* channel_ = nullptr;  // I/O thread
  base::Lock lock_;
  base::scoped_refptr<base::MessageLoopProxy> io_loop_;  // under lock_
  std::set<PendingSend*> pending_;                 // under lock_
  base::WaitableEvent* shutdown_event_;
};

}  // namespace IPC
