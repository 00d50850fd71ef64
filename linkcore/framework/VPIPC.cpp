// The library's exports. Handles are BaseService pointers, checked against the registry on use.
#include "VPIPC.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "channel/ControlMessages.h"
#include "exportguard/ExportGuard.h"
#include "framework/IpcRuntime.h"
#include "framework/SendBudget.h"
#include "framework/ServiceRegistry.h"
#include "ipc/Channel.h"
#include "ipc/HopTrace.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Logging.h"

namespace {

// The most bytes one routed message can carry: what the channel accepts, less the message header
// and the routing message's own fields.
constexpr std::uint64_t kMaxSendSize =
    IPC::Channel::kMaxMessageSize - IPC::kMessageHeaderSize - ChannelMsg_RoutingMessage::kFieldsSize;

// Set from a refusal until the unwritten bytes fall below half the bound: one log line per burst.
std::atomic<bool> g_refusing { false };

// Stopping the library waits for its threads, the callback thread included.
bool OnCallbackThread() { return base::BaseThread::CurrentlyOn(base::BaseThread::IPC_CALLBACK_THREAD); }

}  // namespace

namespace {

// Every export runs its body here: an exception becomes the export's failure value and a log line.
template <typename Result, typename Call>
Result Guarded(const char* name, Result failure, Call&& call) noexcept {
  return ks_export::Guarded(name, failure, [](const std::string& line) { LOG(ERROR) << line; }, call);
}

void* Connect(int mode, const char* name) {
  IpcRuntime::Get().Start();
  if (!(mode & (VPIPC_MODE_SERVER | VPIPC_MODE_CLIENT)) || !name) return nullptr;
  return ServiceRegistry::Get().GetOrCreate(mode, name);
}

int ShutDown(void* handle) {
  bool refuse_last = OnCallbackThread();
  base::scoped_refptr<BaseService> closed;
  switch (ServiceRegistry::Get().Release(handle, refuse_last, &closed)) {
    case ServiceRegistry::ReleaseResult::kNotOpen:
      return -1;
    case ServiceRegistry::ReleaseResult::kRefusedLast:
      LOG(WARNING) << "VPIPC_ShutDown of the last service from a listener is refused: stopping the library there "
                      "would wait for the listener itself";
      return -1;
    case ServiceRegistry::ReleaseResult::kReleased:
      return 0;
    case ServiceRegistry::ReleaseResult::kClosed:
      break;
  }
  // Closed here, even while a concurrent send still holds the service.
  closed->Shutdown();
  closed = nullptr;
  if (ServiceRegistry::Get().Count() == 0 && !refuse_last) IpcRuntime::Get().Stop();
  return 0;
}

int GetCommunicationID(void* handle) {
  base::scoped_refptr<BaseService> service = ServiceRegistry::Get().Find(handle);
  return service ? service->id() : -1;
}

void RegisterStatusCallback(VPIPC_StatusCallback callback, void* context) {
  if (!callback) return;
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->RegisterStatusCallback(callback, context);
}

int AddListener(void* handle, VPIPC_MessageCallback callback, void* context) {
  base::scoped_refptr<BaseService> service = ServiceRegistry::Get().Find(handle);
  if (!service) return -1;
  service->AddMessageCallback(callback, context);
  return 0;
}

int RemoveListener(VPIPC_MessageCallback callback, void* unused) {
  (void)unused;
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->RemoveMessageCallback(callback);
  return 0;
}

int Send(int target_id, const void* data, unsigned int size) {
  IPC::HopTrace::Stamp(IPC::HopTrace::kSendCall);
  std::vector<base::scoped_refptr<BaseService>> services = ServiceRegistry::Get().Snapshot();
  if (services.empty()) return 1;
  if (!data || size == 0) return -1;
  if (size > kMaxSendSize) {
    LOG(WARNING) << "VPIPC_Send of " << size << " bytes refused: one message carries at most " << kMaxSendSize;
    return -1;
  }
  // Nothing is queued above the bound: the caller hears -1 and may try again once the peers read.
  // Counted as the channel will hold it, so that its own bound on what waits is never reached first.
  std::shared_ptr<const void> share = SendBudget::Take(ChannelMsg_RoutingMessage::WireSize(size));
  if (!share) {
    if (!g_refusing.exchange(true)) {
      LOG(WARNING) << "VPIPC_Send refused: more than " << SendBudget::MaxUnwrittenBytes()
                   << " bytes are waiting to be written; refusing until some are";
    }
    return -1;
  }
  // A burst of refusals ends when the peers have taken half of what waited.
  if (SendBudget::Unwritten() < SendBudget::MaxUnwrittenBytes() / 2) g_refusing.store(false);
  auto buffer = base::MakeRefCounted<MessageBuffer>(data, size);
  buffer->set_keepalive(std::move(share));
  for (auto& service : services) service->SendAsync(target_id, buffer);
  return 0;
}

int Initialize() {
  IpcRuntime::Get().Start();
  return 0;
}

int UnInitialize() {
  if (OnCallbackThread()) {
    LOG(WARNING) << "VPIPC_UnInitialize from a listener does nothing: stopping the library there would wait for "
                    "the listener itself";
    return 0;
  }
  IpcRuntime::Get().Stop();
  return 0;
}

}  // namespace

extern "C" {

void* VPIPC_Connect(int mode, const char* name) noexcept {
  return Guarded("VPIPC_Connect", static_cast<void*>(nullptr), [&] { return Connect(mode, name); });
}

int VPIPC_ShutDown(void* handle) noexcept {
  return Guarded("VPIPC_ShutDown", -1, [&] { return ShutDown(handle); });
}

int VPIPC_GetCommunicationID(void* handle) noexcept {
  return Guarded("VPIPC_GetCommunicationID", -1, [&] { return GetCommunicationID(handle); });
}

void VPIPC_RegisterStatusCallback(VPIPC_StatusCallback callback, void* context) noexcept {
  Guarded("VPIPC_RegisterStatusCallback", 0, [&] {
    RegisterStatusCallback(callback, context);
    return 0;
  });
}

int VPIPC_AddListener(void* handle, VPIPC_MessageCallback callback, void* context) noexcept {
  return Guarded("VPIPC_AddListener", -1, [&] { return AddListener(handle, callback, context); });
}

int VPIPC_RemoveListener(VPIPC_MessageCallback callback, void* unused) noexcept {
  return Guarded("VPIPC_RemoveListener", -1, [&] { return RemoveListener(callback, unused); });
}

int VPIPC_Send(int target_id, const void* data, unsigned int size) noexcept {
  return Guarded("VPIPC_Send", -1, [&] { return Send(target_id, data, size); });
}

int VPIPC_Initialize(void) noexcept {
  return Guarded("VPIPC_Initialize", -1, [&] { return Initialize(); });
}

int VPIPC_UnInitialize(void) noexcept {
  return Guarded("VPIPC_UnInitialize", -1, [&] { return UnInitialize(); });
}

}  // extern "C"
