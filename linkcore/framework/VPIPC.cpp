// The library's exports. Handles are BaseService pointers, checked against the registry on use.
#include "VPIPC.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "channel/ControlMessages.h"
#include "framework/IpcRuntime.h"
#include "framework/SendBudget.h"
#include "framework/ServiceRegistry.h"
#include "ipc/Channel.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Logging.h"

namespace {

// The most bytes one routed message can carry: what the channel accepts, less the message header
// and the routing message's own fields.
constexpr std::uint64_t kMaxSendSize =
    IPC::Channel::kMaxMessageSize - IPC::kMessageHeaderSize - ChannelMsg_RoutingMessage::kFieldsSize;

// What a routed message adds to its data on the wire.
constexpr std::uint64_t kRoutingOverhead = IPC::kMessageHeaderSize + ChannelMsg_RoutingMessage::kFieldsSize;

// Set from a refusal until the unwritten bytes fall below half the bound: one log line per burst.
std::atomic<bool> g_refusing { false };

// Stopping the library waits for its threads, the callback thread included.
bool OnCallbackThread() { return base::BaseThread::CurrentlyOn(base::BaseThread::IPC_CALLBACK_THREAD); }

}  // namespace

extern "C" {

void* VPIPC_Connect(int mode, const char* name) {
  IpcRuntime::Get().Start();
  if (!(mode & (VPIPC_MODE_SERVER | VPIPC_MODE_CLIENT)) || !name) return nullptr;
  return ServiceRegistry::Get().GetOrCreate(mode, name);
}

int VPIPC_ShutDown(void* handle) {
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

int VPIPC_GetCommunicationID(void* handle) {
  base::scoped_refptr<BaseService> service = ServiceRegistry::Get().Find(handle);
  return service ? service->id() : -1;
}

void VPIPC_RegisterStatusCallback(VPIPC_StatusCallback callback, void* context) {
  if (!callback) return;
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->RegisterStatusCallback(callback, context);
}

int VPIPC_AddListener(void* handle, VPIPC_MessageCallback callback, void* context) {
  base::scoped_refptr<BaseService> service = ServiceRegistry::Get().Find(handle);
  if (!service) return -1;
  service->AddMessageCallback(callback, context);
  return 0;
}

int VPIPC_RemoveListener(VPIPC_MessageCallback callback, void*) {
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->RemoveMessageCallback(callback);
  return 0;
}

int VPIPC_Send(int target_id, const void* data, unsigned int size) {
  if (ServiceRegistry::Get().Count() == 0) return 1;
  if (!data || size == 0) return -1;
  if (size > kMaxSendSize) {
    LOG(WARNING) << "VPIPC_Send of " << size << " bytes refused: one message carries at most " << kMaxSendSize;
    return -1;
  }
  // Nothing is queued above the bound: the caller hears -1 and may try again once the peers read.
  std::shared_ptr<const void> share = SendBudget::Take(size + kRoutingOverhead);
  if (!share) {
    if (!g_refusing.exchange(true)) {
      LOG(WARNING) << "VPIPC_Send refused: more than " << SendBudget::kMaxUnwrittenBytes
                   << " bytes are waiting to be written; refusing until some are";
    }
    return -1;
  }
  // A burst of refusals ends when the peers have taken half of what waited.
  if (SendBudget::Unwritten() < SendBudget::kMaxUnwrittenBytes / 2) g_refusing.store(false);
  auto buffer = base::MakeRefCounted<MessageBuffer>(data, size);
  buffer->set_keepalive(std::move(share));
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->SendAsync(target_id, buffer);
  return 0;
}

int VPIPC_Initialize(void) {
  IpcRuntime::Get().Start();
  return 0;
}

int VPIPC_UnInitialize(void) {
  if (OnCallbackThread()) {
    LOG(WARNING) << "VPIPC_UnInitialize from a listener does nothing: stopping the library there would wait for "
                    "the listener itself";
    return 0;
  }
  IpcRuntime::Get().Stop();
  return 0;
}

}  // extern "C"
