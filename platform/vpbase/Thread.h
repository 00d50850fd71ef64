#pragma once
// A thread that runs a message loop of its own until it is stopped. Stop lets every task queued
// before it run, then joins the thread.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "vpbase/MessageLoop.h"
#include "vpbase/MessageLoopProxy.h"

namespace base {

class Thread {
 public:
  // Makes the pump of a TYPE_CUSTOM loop, on the new thread; null fails the start.
  using PumpFactory = std::function<std::unique_ptr<MessagePump>()>;

  explicit Thread(std::string name);
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool StartWithType(MessageLoop::Type type);
  bool StartWithPump(PumpFactory factory);
  // Not from the thread itself.
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  // Null when not running.
  scoped_refptr<MessageLoopProxy> message_loop_proxy() const { return proxy_; }

 private:
  void ThreadMain(MessageLoop::Type type, const PumpFactory& factory, bool* made, class WaitableEvent* started);
  bool Start(MessageLoop::Type type, PumpFactory factory);

  const std::string name_;
  std::thread thread_;
  scoped_refptr<MessageLoopProxy> proxy_;
};

}  // namespace base
