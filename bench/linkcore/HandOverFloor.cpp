/*
 * Measures the floor under a round trip by passing a token along the same thread hand-offs as one
 * ping, between this process and a child started from `self` with kPeerFlag, over one overlapped
 * named pipe. Each process runs a Side with control, callback and I/O threads. The caller's thread
 * posts the token to control, which posts a write to I/O. The peer's I/O thread reads it and its
 * callback and control threads send it back. The caller's callback thread then raises a counter
 * under a mutex that wakes the caller. Every stop stamps the token, TokenFloor keeps each hop's
 * difference and the total time, and Start must succeed before Pass or Result give figures.
 */
#include "HandOverFloor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"
#include "pipe/PipeApi.h"
#include "vpbase/Bind.h"
#include "vpbase/MessageLoop.h"
#include "vpbase/Thread.h"
#include "vpbase/WaitableEvent.h"

namespace handover_floor {
namespace {

using Clock = std::chrono::steady_clock;

// Stops in the order the token reaches them; each indexes Token::stamps, and TokenFloor::Pass
// records the hop from each stop to the next, so the enumerators must number kStops (11).
enum Stop {
  kCallerSends,
  kClientControl,
  kClientWrite,
  kServerRead,
  kServerCallback,
  kServerListenerSends,
  kServerControl,
  kServerWrite,
  kClientRead,
  kClientCallback,
  kCallerWakes,
};

// What the pipe carries: the stamps so far, in as many bytes as a 64-byte ping's frame.
struct Token {
  std::int64_t stamps[kStops];
  std::int64_t unused;
};
// kStops (11) stamps of 8 bytes make 88, and the unused field brings the token to 96.
static_assert(sizeof(Token) == 96, "a token is as large as a ping's frame");

// Room for many tokens; a read may return part of one, which stays in input_ until the rest
// arrives.
constexpr std::size_t kReadSize = 64 * 1024;  // as a channel reads
constexpr auto kConnectDeadline = std::chrono::seconds(10);

// Nanoseconds on the steady clock; stamps are only ever subtracted from one another.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Upper median: nth_element fixes the element at index size/2, so 4 values give the third
// smallest; 0 for none.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One process's threads and its end of the pipe. The caller's side accepts the pipe's client and
// sends tokens round; the peer's side sends back each token it reads.
class Side : public base::MessagePumpForIO::IOHandler {
 public:
  using IOContext = base::MessagePumpForIO::IOContext;

  // Both contexts point back at this Side, so OnIoCompletion tells a read's completion from a
  // write's by the context's address.
  explicit Side(bool caller_side) : caller_side_(caller_side) {
    for (IOContext* context : { &read_, &write_ }) {
      std::memset(&context->overlapped, 0, sizeof(context->overlapped));
      context->handler = this;
    }
  }
  ~Side() override { Stop(); }

  // Starts the threads and hands the pipe to the I/O thread; false when something failed.
  bool Start(HANDLE pipe) {
    pipe_ = pipe;
    if (!control_.StartWithType(base::MessageLoop::TYPE_DEFAULT) ||
        !callback_.StartWithType(base::MessageLoop::TYPE_DEFAULT) || !io_.StartWithType(base::MessageLoop::TYPE_IO)) {
      return false;
    }
    // Start blocks until Attach has run on the I/O thread, because `ok` lives in this stack frame.
    base::WaitableEvent attached(true, false);
    bool ok = false;
    io_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::Attach, this, &ok, &attached));
    attached.Wait();
    return ok;
  }

  bool WaitConnected() {
    std::unique_lock<std::mutex> hold(mutex_);
    // True only when connected; a time-out after kConnectDeadline or an end before connecting give
    // false.
    return changed_.wait_for(hold, kConnectDeadline, [this] { return connected_ || ended_; }) && connected_;
  }

  void WaitEnded() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return ended_; });
  }

  // The caller's thread: sends a token round and waits for it; false when the peer went away.
  bool Pass(Token* token) {
    long expected;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // The count this pass waits for, taken before posting so that a fast return cannot be
      // missed.
      expected = returned_ + 1;
    }
    token_ = Token {};
    token_.stamps[kCallerSends] = NowNs();
    control_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::OnControl, this));
    std::unique_lock<std::mutex> hold(mutex_);
    // Woken by OnCallback's count or by End; an end alone leaves returned_ below expected and
    // gives false.
    changed_.wait(hold, [&] { return returned_ >= expected || ended_; });
    if (returned_ < expected) return false;
    token_.stamps[kCallerWakes] = NowNs();
    *token = token_;
    return true;
  }

  void Stop() {
    // Close has to run on the I/O thread, which owns the pipe and its pending I/O; only after it
    // are the threads stopped.
    if (io_.IsRunning()) {
      base::WaitableEvent closed(true, false);
      io_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::Close, this, &closed));
      closed.Wait();
    }
    callback_.Stop();
    control_.Stop();
    io_.Stop();
  }

  // The I/O thread.
  void OnIoCompletion(IOContext* context, DWORD bytes, DWORD error) override {
    if (context == &write_) {
      write_pending_ = false;
      return;
    }
    read_pending_ = false;
    // After Close, completions only clear their pending flag, so Close's loop can finish.
    if (closing_) return;
    // A zero-byte read means the other end closed, but a connect completes with zero bytes, so
    // accepting_ exempts it.
    if (error != ERROR_SUCCESS || (bytes == 0 && !accepting_)) {
      End();
      return;
    }
    if (accepting_) {
      accepting_ = false;
      Connected();
    } else {
      // Bytes add to any remainder; e.g. have_ 40 plus a read of 60 gives 100, one 96-byte token
      // is taken and the 4 left over move to the front.
      have_ += bytes;
      if (have_ >= sizeof(Token)) {
        std::memcpy(&token_, input_.data(), sizeof(Token));
        have_ -= sizeof(Token);
        std::memmove(input_.data(), input_.data() + sizeof(Token), have_);
        token_.stamps[caller_side_ ? kClientRead : kServerRead] = NowNs();
        callback_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::OnCallback, this));
      }
    }
    // A read is kept pending after every completion, so the next token or the peer's close is
    // seen.
    Read();
  }

 private:
  void Attach(bool* ok, base::WaitableEvent* attached) {
    base::MessageLoopForIO::current()->RegisterIOHandler(pipe_, this);
    if (!caller_side_) {
      Connected();
      *ok = Read();
    } else if (!ConnectNamedPipe(pipe_, &read_.overlapped) && GetLastError() == ERROR_IO_PENDING) {
      accepting_ = read_pending_ = true;
      *ok = true;
    } else {
      *ok = GetLastError() == ERROR_PIPE_CONNECTED && Read();
      if (*ok) Connected();
    }
    attached->Signal();
  }

  void Connected() {
    std::lock_guard<std::mutex> hold(mutex_);
    connected_ = true;
    changed_.notify_all();
  }

  void End() {
    std::lock_guard<std::mutex> hold(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  bool Read() {
    // Reads into the free space after the have_ bytes already held.
    if (!ReadFile(pipe_, input_.data() + have_, static_cast<DWORD>(input_.size() - have_), nullptr, &read_.overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      End();
      return false;
    }
    read_pending_ = true;  // also when it finished at once: its completion is queued
    return true;
  }

  void Write() {
    token_.stamps[caller_side_ ? kClientWrite : kServerWrite] = NowNs();
    // output_ is a member because the overlapped write reads from it until it completes; the copy
    // leaves token_ free to move on.
    output_ = token_;
    if (!WriteFile(pipe_, &output_, sizeof(output_), nullptr, &write_.overlapped) && GetLastError() != ERROR_IO_PENDING) {
      End();
      return;
    }
    write_pending_ = true;
  }

  // The callback thread: the peer's listener sends the token back; the caller's wakes the caller.
  void OnCallback() {
    if (caller_side_) {
      token_.stamps[kClientCallback] = NowNs();
      std::unique_lock<std::mutex> hold(mutex_);
      ++returned_;
      hold.unlock();
      changed_.notify_all();
      return;
    }
    token_.stamps[kServerCallback] = NowNs();
    // Two stamps back to back: the header's listener-to-send hop is this thread's own step between
    // them.
    token_.stamps[kServerListenerSends] = NowNs();
    control_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::OnControl, this));
  }

  // The control thread.
  void OnControl() {
    token_.stamps[caller_side_ ? kClientControl : kServerControl] = NowNs();
    io_.message_loop_proxy()->PostTask(FROM_HERE, base::Bind(&Side::Write, this));
  }

  void Close(base::WaitableEvent* closed) {
    closing_ = true;
    if (pipe_ != INVALID_HANDLE_VALUE) {
      // CancelIo makes pending operations complete with an error; the loop below drains those
      // completions so none still refers to read_ or write_ afterwards.
      CancelIo(pipe_);
      CloseHandle(pipe_);
      pipe_ = INVALID_HANDLE_VALUE;
    }
    while (read_pending_ || write_pending_) base::MessageLoopForIO::current()->WaitForIOCompletion(INFINITE, this);
    closed->Signal();
  }

  const bool caller_side_;
  base::Thread control_ { "floor control" };
  base::Thread callback_ { "floor callback" };
  base::Thread io_ { "floor io" };

  // One token at a time, so each thread in turn owns it: the tasks and the pipe order their turns.
  Token token_ {};

  // The I/O thread's.
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  IOContext read_ {};
  IOContext write_ {};
  bool read_pending_ = false;
  bool write_pending_ = false;
  bool accepting_ = false;
  bool closing_ = false;
  std::vector<char> input_ = std::vector<char>(kReadSize);
  std::size_t have_ = 0;
  Token output_ {};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;  // under mutex_
  bool ended_ = false;      // under mutex_
  // Tokens the caller's callback thread has seen come back; Pass waits for it to reach its
  // expected count.
  long returned_ = 0;       // under mutex_
};

std::u16string PipePath(const std::string& name) { return winport::Utf8ToUtf16(name); }

}  // namespace

struct TokenFloor::State {
  Side side { true };
  pid_t child = -1;
  bool failed = false;
  long passed = 0;
  Clock::duration spent {};
  // One list of microsecond durations per hop: 10 lists for 11 stops.
  std::vector<std::vector<double>> hops = std::vector<std::vector<double>>(kStops - 1);
};

TokenFloor::TokenFloor() : state_(std::make_unique<State>()) {}

TokenFloor::~TokenFloor() {
  state_->side.Stop();  // closes the pipe: the peer ends
  // Waits for the peer, which exits once its pending read fails on the closed pipe.
  if (state_->child > 0) waitpid(state_->child, nullptr, 0);
}

bool TokenFloor::Start(const char* self) {
  // The process id keeps concurrent runs apart; FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail
  // when the name already exists.
  const std::string name = "\\\\.\\pipe\\linkcore-floor." + std::to_string(getpid());
  HANDLE pipe = CreateNamedPipeW(PipePath(name).c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 5000, nullptr);
  // The caller's side starts first, so its overlapped connect is pending before the child opens
  // the pipe.
  state_->failed = pipe == INVALID_HANDLE_VALUE || !state_->side.Start(pipe);
  if (state_->failed) return false;
  state_->child = fork();
  if (state_->child == 0) {
    // The child runs this program again as the peer; _exit keeps a failed exec from continuing in
    // the parent's code or running its destructors.
    execl(self, self, kPeerFlag, name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  state_->failed = state_->child < 0 || !state_->side.WaitConnected();
  return !state_->failed;
}

double TokenFloor::Pass(int rounds) {
  if (state_->failed || rounds < 1) return 0;
  Token token;
  const auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    if (!state_->side.Pass(&token)) {
      state_->failed = true;
      return 0;
    }
    for (int hop = 0; hop + 1 < kStops; ++hop) {
      // Nanoseconds to microseconds: stamps 2500 ns apart give 2.5.
      state_->hops[hop].push_back((token.stamps[hop + 1] - token.stamps[hop]) / 1e3);
    }
  }
  const Clock::duration spent = Clock::now() - start;
  state_->spent += spent;
  state_->passed += rounds;
  // Mean for this block only; e.g. 1000 rounds in 40 ms give 40 µs, while spent and passed keep
  // the totals for Result.
  return std::chrono::duration<double, std::micro>(spent).count() / rounds;
}

Figures TokenFloor::Result() const {
  Figures figures;
  if (state_->failed || state_->passed == 0) return figures;
  // Total time over total tokens, so blocks of different sizes weigh by their rounds.
  figures.round_trip_us = std::chrono::duration<double, std::micro>(state_->spent).count() / state_->passed;
  for (const auto& values : state_->hops) figures.hop_us.push_back(Median(values));
  return figures;
}

int RunPeer(const std::string& pipe_name) {
  // Opens the existing pipe as its client; SECURITY_IDENTIFICATION lets the server identify this
  // process but not impersonate it.
  HANDLE pipe = CreateFileW(PipePath(pipe_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION | FILE_FLAG_OVERLAPPED, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  Side side(false);
  if (!side.Start(pipe)) return 1;
  // Returns only after the caller closes its end or an I/O fails.
  side.WaitEnded();
  side.Stop();
  return 0;
}

}  // namespace handover_floor
