#pragma once
// The pump of an I/O message loop: a completion port. Posted work wakes it with a packet of its own;
// completed overlapped operations on registered handles run their handler's OnIoCompletion.

#include <atomic>
#include <deque>

#include "base/WinTypes.h"
#include "pipe/PipeApi.h"
#include "vpbase/MessagePump.h"

namespace base {

class MessagePumpForIO : public MessagePump {
 public:
  class IOHandler;

  // The OVERLAPPED of one operation and the handler its completion belongs to.
  struct IOContext {
    OVERLAPPED overlapped;
    IOHandler* handler;
  };

  class IOHandler {
   public:
    // Virtual slots in this order are part of the interface.
    virtual ~IOHandler() = default;
    virtual void OnIoCompletion(IOContext* context, DWORD bytes_transferred, DWORD error) = 0;
  };

  MessagePumpForIO();
  ~MessagePumpForIO() override;

  void ScheduleWork() override;

  void RegisterIOHandler(HANDLE file, IOHandler* handler);
  bool WaitForIOCompletion(DWORD timeout_ms, IOHandler* filter);

 protected:
  // Completions get their turn between tasks, so a stream of tasks never starves the pipes.
  bool PollWork() override { return WaitForIOCompletion(0, nullptr); }
  void WaitForWork(TimeTicks next_delayed_work_time) override;

 private:
  struct IOItem {
    IOHandler* handler;
    IOContext* context;
    DWORD bytes_transferred;
    DWORD error;
  };

  bool GetIOItem(DWORD timeout_ms, IOItem* item);
  bool MatchCompletedIOItem(IOHandler* filter, IOItem* item);

  HANDLE port_;
  std::atomic<bool> have_work_ { false };
  // Completions that arrived while waiting for another handler's; run later, in order.
  std::deque<IOItem> completed_io_;
};

}  // namespace base
