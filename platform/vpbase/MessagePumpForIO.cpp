/*
 * Runs a message loop on a single completion port. ScheduleWork posts a wake packet, and
 * have_work_ makes sure only one is in flight at a time. WaitForWork turns the next delayed time
 * into a timeout, and WaitForIOCompletion runs one completion from completed_io_ or from the port.
 * A completion for a handler other than the filter is queued and runs on a later call.
 */
#include "vpbase/MessagePumpForIO.h"

#include <chrono>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "vpbase/Logging.h"

namespace base {
namespace {

// The key of the packet that wakes the pump for posted work; no handler has this address.
const ULONG_PTR kWakeKey = static_cast<ULONG_PTR>(-1);

}  // namespace

MessagePumpForIO::MessagePumpForIO() {
  // The last argument lets one thread at a time take packets from the port.
  port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (!port_) LOG(FATAL) << "cannot create the completion port: " << GetLastError();
}

MessagePumpForIO::~MessagePumpForIO() { CloseHandle(port_); }

void MessagePumpForIO::ScheduleWork() {
  // Only the first call since the last wake posts a packet; later calls see true and return.
  if (have_work_.exchange(true)) return;
  PostQueuedCompletionStatus(port_, 0, kWakeKey, nullptr);
}

void MessagePumpForIO::RegisterIOHandler(HANDLE file, IOHandler* handler) {
  if (!CreateIoCompletionPort(file, port_, reinterpret_cast<ULONG_PTR>(handler), 1)) {
    LOG(ERROR) << "cannot register a handle with the I/O loop: " << GetLastError();
  }
}

void MessagePumpForIO::WaitForWork(TimeTicks next_delayed_work_time) {
  DWORD timeout = INFINITE;
  if (next_delayed_work_time != TimeTicks()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_delayed_work_time - std::chrono::steady_clock::now()).count();
    // duration_cast truncates, so 2.6 ms left becomes 2; the +1 makes it 3, so the pump does not
    // wake before the task is due.
    timeout = left > 0 ? static_cast<DWORD>(left) + 1 : 0;
  }
  WaitForIOCompletion(timeout, nullptr);
}

bool MessagePumpForIO::WaitForIOCompletion(DWORD timeout_ms, IOHandler* filter) {
  IOItem item;
  // A queued item that matches the filter runs without touching the port. With no filter, the
  // oldest queued item runs.
  if (completed_io_.empty() || !MatchCompletedIOItem(filter, &item)) {
    if (!GetIOItem(timeout_ms, &item)) return false;
    if (item.handler == nullptr) return true;  // the wake packet: posted work is waiting
    if (filter && item.handler != filter) {
      completed_io_.push_back(item);
      return true;
    }
  }
  item.handler->OnIoCompletion(item.context, item.bytes_transferred, item.error);
  return true;
}

bool MessagePumpForIO::GetIOItem(DWORD timeout_ms, IOItem* item) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  BOOL ok = GetQueuedCompletionStatus(port_, &bytes, &key, &overlapped, timeout_ms);
  // On a timeout the port gives no OVERLAPPED and no wake key.
  if (!overlapped && key != kWakeKey) return false;  // time-out
  if (key == kWakeKey) {
    // Cleared before the work runs, so that a post made meanwhile wakes the pump again.
    have_work_.store(false);
    *item = IOItem { nullptr, nullptr, 0, 0 };
    return true;
  }
  *item = IOItem { reinterpret_cast<IOHandler*>(key), reinterpret_cast<IOContext*>(overlapped), bytes,
                   ok ? ERROR_SUCCESS : GetLastError() };
  return true;
}

bool MessagePumpForIO::MatchCompletedIOItem(IOHandler* filter, IOItem* item) {
  for (auto it = completed_io_.begin(); it != completed_io_.end(); ++it) {
    if (!filter || it->handler == filter) {
      *item = *it;
      completed_io_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace base
