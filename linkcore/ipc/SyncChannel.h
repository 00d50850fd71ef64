#pragma once
// A client channel proxy whose listener thread can send a synchronous request and block until its
// reply, a time-out, a channel failure or the shutdown event. While blocked, the thread still
// handles incoming messages marked kUnblockFlag, so two processes that call each other
// synchronously do not deadlock.
//
// Threads: made, used and closed on its listener thread (which has a message loop); the context's
// channel side runs on the I/O thread.

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>

#include "ipc/ChannelProxy.h"
#include "ipc/SyncMessage.h"
#include "vpbase/Lock.h"
#include "vpbase/WaitableEvent.h"
#include "vpbase/WaitableEventWatcher.h"

namespace IPC {

class SyncChannel : public ChannelProxy, public base::WaitableEventWatcher::Delegate {
 public:
  static constexpr std::int32_t kNoTimeout = -1;

  class ReceivedSyncMsgQueue;

  class SyncContext : public ChannelProxy::Context, public base::WaitableEventWatcher::Delegate {
   public:
    SyncContext(Channel::Listener* listener, base::scoped_refptr<base::MessageLoopProxy> io_loop,
                base::WaitableEvent* shutdown_event);

    bool OnMessageReceived(const Message& message) override;
    void OnChannelError() override;
    void OnChannelOpened() override;
    void OnChannelClosed() override;
    void ClearListener() override;
    void OnEventSignaled(base::WaitableEvent* event) override;

    // Listener thread.
    void PushPendingSend(const SyncMessage& request, std::unique_ptr<MessageReplyDeserializer> deserializer);
    bool Pop();
    base::WaitableEvent* TopDoneEvent();
    base::WaitableEvent* shutdown_event() const { return shutdown_event_; }
    bool closed() const { return detached_; }
    ReceivedSyncMsgQueue* received_sync_msgs() const { return received_sync_msgs_.get(); }

    // I/O thread.
    bool TryCompleteSend(const Message& message);
    void CancelAllSends();
    void OnSendTimedOut(std::int32_t message_id);
    void DispatchQueuedReplies();

   protected:
    ~SyncContext() override;

   private:
    struct Pending {
      std::int32_t id = 0;
      std::unique_ptr<MessageReplyDeserializer> deserializer;
      std::unique_ptr<base::WaitableEvent> done_event;
      bool send_result = false;
    };

    bool HasPendingSend(std::int32_t message_id);

    base::Lock pending_lock_;
    std::deque<Pending> pending_sends_;  // under pending_lock_; the innermost send at the back
    base::scoped_refptr<ReceivedSyncMsgQueue> received_sync_msgs_;
    std::list<std::unique_ptr<Message>> replies_;  // I/O thread: replies for sends further out
    base::Lock shutdown_lock_;
    base::WaitableEvent* shutdown_event_;          // under shutdown_lock_ off the listener thread; null once closed
    base::WaitableEventWatcher shutdown_watcher_;  // I/O thread
    bool detached_ = false;                        // listener thread
  };

  SyncChannel(const std::string& channel_id, Channel::Listener* listener,
              base::scoped_refptr<base::MessageLoopProxy> io_loop, base::WaitableEvent* shutdown_event);
  ~SyncChannel() override;

  bool Send(Message* message) override;
  virtual bool SendWithTimeout(Message* message, std::int32_t timeout_ms);
  void OnEventSignaled(base::WaitableEvent* event) override;

 private:
  SyncContext* sync_context() const { return static_cast<SyncContext*>(context()); }
  static void WaitForReply(SyncContext* context);

  base::WaitableEventWatcher dispatch_watcher_;
};

}  // namespace IPC
