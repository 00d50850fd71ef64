/*
 * Implements the service handle by posting its work to the library's threads. Set-up and teardown
 * run on the control thread while the caller waits. Sends are batched through a hand-off queue to
 * the control thread. Registering callbacks and running them happen on the callback thread.
 * ServiceImpl owns the channel host, which reports back through a delegate whose guarded reference
 * to ServiceImpl is cut when the delegate is destroyed. Closing is flagged first, from the
 * caller's thread, so that queued sends are dropped before teardown reaches the control thread.
 */
#include "framework/BaseService.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "channel/ClientChannelHost.h"
#include "channel/GuardedRef.h"
#include "channel/ServerChannelHost.h"
#include "ipc/HopTrace.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/HandOffQueue.h"
#include "vpbase/Logging.h"

using base::BaseThread;

namespace {

// A client's Init stops waiting after this; a server waits without limit (-1).
constexpr std::int64_t kClientInitTimeoutMs = 10000;
// Shutdown, and so also the destructor, blocks at most this long for UnInit.
constexpr std::int64_t kShutdownTimeoutMs = 2000;
// The tag put on messages sent through SendAsync; OnMessage passes only these on to the listeners.
constexpr int kPlainMessageTag = -1;

using MessageListener = base::Callback<void(int, const char*, unsigned int)>;
using StatusListener = base::Callback<void(int)>;

// Adapts the exported callback to the listener signature; anything it writes into the reply slots
// is not used here.
void CallMessageCallback(VPIPC_MessageCallback callback, void* context, int source_id, const char* data,
                         unsigned int size) {
  void* reply_data = nullptr;
  unsigned int reply_size = 0;
  callback(context, source_id, data, size, &reply_data, &reply_size);
}

void CallStatusCallback(VPIPC_StatusCallback callback, void* context, BaseService* handle, int status) {
  callback(context, handle, status);
}

// What the initialisation task reports; it outlives a caller that stopped waiting.
struct InitResult : base::RefCountedThreadSafe<InitResult> {
  int id = -1;
  // Set last, only after the host has an id and a delegate.
  bool succeeded = false;

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<InitResult>;
  ~InitResult() = default;
};

}  // namespace

class BaseService::ServiceImpl : public base::RefCountedThreadSafe<ServiceImpl> {
 public:
  // Hands the host's reports to the implementation while it is open.
  class ServiceMessageDelegateImpl : public ChannelHost::MessageDelegate {
   public:
    explicit ServiceMessageDelegateImpl(ServiceImpl* impl) : impl_(impl) {}
    // Cutting the guard here means that a report arriving after the delegate is gone reaches no
    // implementation.
    ~ServiceMessageDelegateImpl() override { impl_.Cut(); }
    void OnStatus(int code) override {
      if (auto impl = impl_.Get()) impl->OnStatus(code);
    }
    void OnMessage(int source_id, MessageBuffer* buffer, int tag) override {
      if (auto impl = impl_.Get()) impl->OnMessage(source_id, buffer, tag);
    }

   private:
    GuardedRef<ServiceImpl> impl_;
  };

  // Thread 0.
  void Init(int mode, const std::string& name, base::scoped_refptr<InitResult> result) {
    // The server bit is tested first, so a mode with both bits set makes a server; a mode with
    // neither bit leaves host_ null and fails.
    if (mode & VPIPC_MODE_SERVER) {
      host_ = base::MakeRefCounted<ServerChannelHost>();
    } else if (mode & VPIPC_MODE_CLIENT) {
      host_ = base::MakeRefCounted<ClientChannelHost>();
    } else {
      return;
    }
    // An id of -1 counts as failure even when Init returned true; host_ stays set, so that UnInit
    // can close it.
    if (!host_->Init(name) || host_->GetId() == -1) return;
    result->id = host_->GetId();
    // The delegate is registered only on success, so a failed set-up passes no reports to this
    // implementation.
    host_->RegisterMessageDelegate(new ServiceMessageDelegateImpl(this));
    initialised_ = true;
    result->succeeded = true;
  }

  void UnInit() {
    if (host_ && !initialised_) host_->Close();  // a set-up that failed half way
    if (!initialised_) return;
    if (host_) {
      host_->Close();
      host_->RegisterMessageDelegate(nullptr);
      host_ = nullptr;
    }
    // The listeners belong to the callback thread, so they are cleared by a task posted there
    // rather than from thread 0.
    BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE,
                         base::Bind(&ServiceImpl::ClearListeners, base::scoped_refptr<ServiceImpl>(this)));
    // Reset so that a second UnInit, for example Shutdown followed by the destructor, does
    // nothing.
    initialised_ = false;
  }

  // The library is stopping: its threads will run no more of this service's work. The host goes
  // now, with the delegate that holds this implementation; neither would be freed by a later
  // UnInit, which finds the threads stopped.
  void ReleaseChannels() {
    // Does nothing once UnInit has already dropped the host.
    if (!host_) return;
    host_->Close();
    host_ = nullptr;
  }

  // Thread 0: the messages VPIPC_Send queued since the last batch, in order; once the service is
  // closing they are dropped as they are, so that its close waits for no copy of them.
  void SendQueued() {
    IPC::HopTrace::Stamp(IPC::HopTrace::kControl);
    // Takes the whole batch at once into sending_, whose storage is reused from batch to batch.
    sends_.Take(&sending_);
    for (QueuedSend& send : sending_) {
      // Checked for each message, so a StopSending from another thread cuts a batch short partway
      // through.
      if (closing_.load(std::memory_order_relaxed)) break;
      // A null buffer, or a host already released, drops the message without a report.
      if (host_ && send.buffer) host_->Send(send.target_id, send.buffer.get(), kPlainMessageTag);
    }
    // Cleared even after a break, so the buffers of dropped messages are released here.
    sending_.clear();
  }

  // Any thread: nothing more is sent, whatever waits for the control thread.
  void StopSending() { closing_ = true; }

  // Any thread.
  void QueueSend(int target_id, base::scoped_refptr<MessageBuffer> buffer) {
    // A relaxed read: a send that races StopSending may still be queued, and SendQueued then drops
    // it.
    if (closing_.load(std::memory_order_relaxed)) return;
    // The second argument posts the control-thread task that drains the queue.
    sends_.Push(QueuedSend { target_id, std::move(buffer) }, [this] {
      return BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
                                  base::Bind(&ServiceImpl::SendQueued, base::scoped_refptr<ServiceImpl>(this)));
    });
  }

  // Thread 3.
  void AddStatusCallback(StatusListener listener) { status_listeners_.push_back(std::move(listener)); }

  void AddListener(VPIPC_MessageCallback callback, void* context) {
    if (!callback) return;
    MessageListener listener = base::Bind(&CallMessageCallback, callback, context);
    // A listener equal to one already held, with the same callback and context, is not added
    // twice.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
  }

  void RemoveListener(VPIPC_MessageCallback callback) {
    if (!callback) return;
    MessageListener unwanted = base::Bind(&CallMessageCallback, callback, static_cast<void*>(nullptr));
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), unwanted), listeners_.end());
  }

  void OnStatus(int code) {
    // Host codes 1 and 2 become connection-failed; any other code, such as 0 or 3, reports OK.
    int status = (code == 1 || code == 2) ? VPIPC_STATUS_CONNECTION_FAILED : VPIPC_STATUS_OK;
    std::vector<StatusListener> listeners = status_listeners_;
    for (const StatusListener& listener : listeners) listener.Run(status);
  }

  void OnMessage(int source_id, MessageBuffer* buffer, int tag) {
    // Only plain-tagged messages with a buffer reach the listeners; a buffer with no bytes arrives
    // as null data with size 0.
    if (!buffer || tag != kPlainMessageTag) return;
    IPC::HopTrace::Stamp(IPC::HopTrace::kCallback);
    // Listeners are added and removed by tasks of this thread, never while this loop runs; each is
    // still held by a copy of its own while it runs.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      MessageListener listener = listeners_[i];
      listener.Run(source_id, buffer->data(), static_cast<unsigned int>(buffer->size()));
    }
  }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<ServiceImpl>;
  ~ServiceImpl() = default;

  void ClearListeners() { listeners_.clear(); }

  struct QueuedSend {
    int target_id;
    base::scoped_refptr<MessageBuffer> buffer;
  };

  base::HandOffQueue<QueuedSend> sends_;
  std::vector<QueuedSend> sending_;             // thread 0
  // Set by StopSending from any thread and never cleared, so a service that has begun closing
  // sends nothing more.
  std::atomic<bool> closing_ { false };
  base::scoped_refptr<ChannelHost> host_;       // thread 0
  // True only between a successful Init and the UnInit that follows it.
  bool initialised_ = false;                    // thread 0
  std::vector<MessageListener> listeners_;      // thread 3
  std::vector<StatusListener> status_listeners_;  // thread 3
};

BaseService::BaseService(int mode) : mode_(mode), impl_(base::MakeRefCounted<ServiceImpl>()) {}

// Releasing the last reference still blocks for up to the shutdown wait.
BaseService::~BaseService() { Shutdown(); }

bool BaseService::Init(const std::string& name) {
  // An empty name fails at once, without posting anything to the threads.
  if (name.empty()) return false;
  name_ = name;
  auto result = base::MakeRefCounted<InitResult>();
  std::int64_t timeout_ms = (mode_ & VPIPC_MODE_SERVER) ? -1 : kClientInitTimeoutMs;
  bool ran = BaseThread::PostWaitableTask(
      BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
      base::Bind(&ServiceImpl::Init, impl_, mode_, name, result), timeout_ms);
  // Fails when the task did not finish within the wait, or when the host could not be set up.
  if (!ran || !result->succeeded) return false;
  id_ = result->id;
  return true;
}

void BaseService::Shutdown() {
  // Flagged first, from the caller's thread, so that sends already queued ahead of UnInit are
  // dropped rather than sent.
  impl_->StopSending();
  BaseThread::PostWaitableTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE, base::Bind(&ServiceImpl::UnInit, impl_),
                               kShutdownTimeoutMs);
}

void BaseService::ReleaseChannels() {
  impl_->StopSending();
  // Not waited for: the control thread runs this before Stop shuts that thread down.
  BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE, base::Bind(&ServiceImpl::ReleaseChannels, impl_));
}

void BaseService::RegisterStatusCallback(VPIPC_StatusCallback callback, void* context) {
  // Null callbacks never reach the callback thread; the listener also binds this handle, which it
  // passes to the callback.
  if (!callback) return;
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE,
                       base::Bind(&ServiceImpl::AddStatusCallback, impl_,
                                  StatusListener(base::Bind(&CallStatusCallback, callback, context, this))));
}

void BaseService::AddMessageCallback(VPIPC_MessageCallback callback, void* context) {
  // Posted so that the listener list is changed only on the callback thread, even for a null
  // callback, which AddListener then ignores.
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE,
                       base::Bind(&ServiceImpl::AddListener, impl_, callback, context));
}

void BaseService::RemoveMessageCallback(VPIPC_MessageCallback callback) {
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE,
                       base::Bind(&ServiceImpl::RemoveListener, impl_, callback));
}

void BaseService::SendAsync(int target_id, base::scoped_refptr<MessageBuffer> buffer) {
  impl_->QueueSend(target_id, std::move(buffer));
}
