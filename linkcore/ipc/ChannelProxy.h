#pragma once
// A channel used from a thread that owns no pipe. The pipe lives on the IPC I/O thread; the thread
// that makes the proxy (its listener thread) sends from there and hears messages and connection
// events as tasks on its own loop. Message filters see every incoming message first, on the I/O
// thread, and may consume it there.
//
// Threads: the proxy on its listener thread; the context's channel and filter list on the I/O
// thread; AddFilter from any thread. Close (and so the destructor) may also run on another thread:
// it then waits for a listener call under way, so the listener may go once it has returned. A
// listener must not wait for a thread that closes its channel.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/Channel.h"
#include "ipc/Message.h"
#include "vpbase/HandOffQueue.h"
#include "vpbase/Lock.h"
#include "vpbase/MessageLoopProxy.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace IPC {

class ChannelProxy : public Message::Sender {
 public:
  class MessageFilter;
  struct MessageFilterTraits {
    static void Destruct(const MessageFilter* filter);
  };

  class MessageFilter : public base::RefCountedThreadSafe<MessageFilter, MessageFilterTraits> {
   public:
    // Virtual slots in this order are part of the interface. All but DestroySelf run on the I/O thread.
    virtual void OnAttached(Channel* channel) { (void)channel; }
    virtual void OnDetached() {}
    virtual void OnChannelConnected(std::int32_t peer_pid) { (void)peer_pid; }
    virtual void OnChannelError() {}
    virtual void OnClosing() {}
    virtual bool OnMessageReceived(const Message& message) {
      (void)message;
      return false;
    }
    virtual void DestroySelf() const { delete this; }
    virtual ~MessageFilter() = default;
  };

  class Context : public base::RefCountedThreadSafe<Context>, public Channel::Listener {
   public:
    Context(Channel::Listener* listener, base::scoped_refptr<base::MessageLoopProxy> io_loop);

    // Virtual slots after the listener's, in this order.
    bool OnMessageReceived(const Message& message) override;
    void OnChannelConnected(std::int32_t peer_pid) override;
    void OnChannelError() override;
    virtual void OnChannelOpened();
    virtual void OnChannelClosed();
    // No listener call starts once this has returned, and none is under way unless this runs on
    // the listener thread itself (from inside a call, say).
    virtual void ClearListener();

    void AddFilter(MessageFilter* filter);
    base::MessageLoopProxy* io_loop() const { return io_loop_.get(); }
    base::MessageLoopProxy* listener_loop() const { return listener_loop_.get(); }
    const std::string& channel_id() const { return channel_id_; }
    // False when the pipe could not be created or opened.
    bool CreateChannel(const std::string& channel_id, Channel::Mode mode);

    // Listener thread: the message leaves for the I/O thread, with those sent just before it.
    void QueueSend(std::unique_ptr<Message> message);

    // I/O thread.
    bool OfferToFilters(const Message& message);
    void OnMessageReceivedNoFilter(const Message& message);
    // more_follow: the messages sent next at once leave in the same write (see Channel::Queue).
    void SendOnIoThread(Message* message, bool more_follow = false);
    // Every message queued by then, in order: the channel writes those that wait together at once.
    void SendQueued();
    void InstallPendingFilters();
    void UninstallFilter(base::scoped_refptr<MessageFilter> filter);

    // Listener thread.
    void DeliverMessage(const Message& message);

   protected:
    friend struct base::DefaultRefCountedThreadSafeTraits<Context>;
    ~Context() override;

    Channel* channel() const { return channel_; }

   private:
    void DeliverConnected();
    void DeliverError();
    void DeliverCopy(Message* copy);
    // Listener thread: runs call(listener) unless the listener has been cleared.
    template <typename Call>
    void CallListener(Call call);

    base::scoped_refptr<base::MessageLoopProxy> listener_loop_;
    std::mutex listener_lock_;
    std::condition_variable listener_calls_ended_;
    Channel::Listener* listener_;  // under listener_lock_
    int listener_calls_ = 0;       // under listener_lock_: calls under way on the listener thread
    std::vector<base::scoped_refptr<MessageFilter>> filters_;  // I/O thread
    base::scoped_refptr<base::MessageLoopProxy> io_loop_;
    Channel* channel_ = nullptr;  // owned; created on the listener thread, deleted on the I/O thread
    std::string channel_id_;
    bool connected_delivered_ = false;
    base::Lock pending_filters_lock_;
    std::vector<base::scoped_refptr<MessageFilter>> pending_filters_;  // under pending_filters_lock_
    std::atomic<bool> filters_pending_ { false };  // pending_filters_ is not empty
    std::int32_t peer_pid_ = 0;
    base::HandOffQueue<std::unique_ptr<Message>> outgoing_;
    std::vector<std::unique_ptr<Message>> sending_;  // I/O thread
  };

  ChannelProxy(const std::string& channel_id, Channel::Mode mode, Channel::Listener* listener,
               base::scoped_refptr<base::MessageLoopProxy> io_loop);
  ~ChannelProxy() override;

  bool Send(Message* message) override;
  void AddFilter(MessageFilter* filter);
  void RemoveFilter(MessageFilter* filter);
  void Close();
  // False when the pipe could not be created (server) or opened (client) at construction.
  bool pipe_created() const { return pipe_created_; }

 protected:
  explicit ChannelProxy(Context* context);
  void Init(const std::string& channel_id, Channel::Mode mode);
  Context* context() const { return context_.get(); }

 private:
  base::scoped_refptr<Context> context_;
  bool pipe_created_ = false;
};

}  // namespace IPC
