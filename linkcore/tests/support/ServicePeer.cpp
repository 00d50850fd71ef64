// The other process of the service tests: one server or client of liblinkcore, driven line by line
// on standard input, reporting on standard output. Started with "log-on-output", it writes its log
// lines there too.
//   connect <mode> <name>      -> "handle <id>" or "handle null"
//   send <target> <text>       -> "sent <result>"
//   burst <target> <count>     -> sends "0".."count-1" to the target, then "burst <count>"
//   sendbig <target> <size>    -> sends size bytes of PatternByte, then "sent <result>"
//   slow <ms>                  -> the listener sleeps ms per message and only counts them: "slow"
//                                 (a later "slow" shortens a sleep under way; a negative ms makes
//                                 the listener report each message again)
//   received                   -> "received <bytes> <count>" counted by a slow listener
//   gap                        -> "gap <ms>": the longest time a slow listener waited between two
//                                 messages since its "slow"
//   order                      -> "order <next> <breaks>": a slow listener also reads the first 8
//                                 bytes of each message as a sequence number; next is the one after
//                                 the last, breaks counts the messages that did not follow theirs
//   flood <target> <bytes> <size> -> sends bytes in messages of size, trying a refused send again
//                                 until all went: "refused" at the first refusal, then
//                                 "flooded <bytes sent> <refusals>" (a test bounds its own wait; the
//                                 peer gives up after kMostFloodTime only so that an orphan ends)
//   stream <pause_us> <target> <size> [<target> <size> ...] -> "streaming"; a thread sends size
//                                 bytes to each target in turn, pausing pause_us after each round
//                                 (0: none), trying a refused send again after 1 ms
//   stop                       -> ends the stream: "streamed <accepted to each target...> <refusals>"
//   statuses                   -> "statuses <count>": the status reports heard so far
//   send-no-memory <target> <size> -> sends with every allocation of this thread failing inside
//                                 VPIPC_Send: "sent <result>"
//   shutdown                   -> "shutdown <result>"
//   shutdown-from-listener     -> the next message makes the listener call VPIPC_ShutDown and
//                                 VPIPC_UnInitialize; it prints "listener-shutdown <result>"
//   exit
// Heard by the listener: "msg <source> <size> <text>" (text only for short printable messages,
// else "sum=<checksum>"); by the status callback: "status <value>".
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "VPIPC.h"
#include "support/ServiceProtocol.h"

namespace {

constexpr std::chrono::minutes kMostFloodTime { 30 };

std::mutex g_output_lock;
thread_local bool t_fail_allocations = false;
void* g_handle = nullptr;
std::atomic<bool> g_shutdown_from_listener { false };
std::atomic<int> g_listener_sleep_ms { -1 };
std::atomic<unsigned long long> g_received_bytes { 0 };
std::atomic<unsigned long long> g_received_count { 0 };
std::atomic<std::uint64_t> g_next_sequence { 0 };
std::atomic<unsigned long long> g_sequence_breaks { 0 };
std::atomic<std::int64_t> g_last_message_ns { 0 };
std::atomic<std::int64_t> g_longest_gap_ns { 0 };
std::atomic<int> g_statuses { 0 };

std::int64_t NowNs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

void Say(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_output_lock);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Called by the slow listener, on the callback thread only.
void NoteArrival() {
  const std::int64_t now = NowNs();
  const std::int64_t last = g_last_message_ns.exchange(now);
  if (last != 0 && now - last > g_longest_gap_ns.load()) g_longest_gap_ns = now - last;
}

bool OnMessage(void*, int source_id, const void* data, unsigned int size, void**, unsigned int*) {
  if (g_listener_sleep_ms.load() >= 0) {
    NoteArrival();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(g_listener_sleep_ms.load())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::uint64_t sequence = 0;
    if (size >= sizeof(sequence)) {
      std::memcpy(&sequence, data, sizeof(sequence));
      if (sequence != g_next_sequence.load()) ++g_sequence_breaks;
      g_next_sequence = sequence + 1;
    }
    g_received_bytes += size;
    ++g_received_count;
    return true;
  }
  Say("msg " + std::to_string(source_id) + " " + std::to_string(size) + " " +
      linkcore_testing::Describe(static_cast<const char*>(data), size));
  if (g_shutdown_from_listener.exchange(false)) {
    int result = VPIPC_ShutDown(g_handle);
    VPIPC_UnInitialize();
    Say("listener-shutdown " + std::to_string(result));
  }
  return true;
}

void OnStatus(void*, void*, int status) {
  ++g_statuses;
  Say("status " + std::to_string(status));
}

// Sends to each target in turn until stopped; see "stream".
class Stream {
 public:
  struct Target {
    int id;
    std::vector<char> data;
    unsigned long long accepted = 0;
  };

  void Start(std::vector<Target> targets, int pause_us) {
    Stop();
    targets_ = std::move(targets);
    refusals_ = 0;
    running_ = true;
    thread_ = std::thread([this, pause_us] { Run(pause_us); });
  }

  std::string Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    std::string line = "streamed";
    for (const Target& target : targets_) line += " " + std::to_string(target.accepted);
    return line + " " + std::to_string(refusals_);
  }

 private:
  void Run(int pause_us) {
    const auto deadline = std::chrono::steady_clock::now() + kMostFloodTime;
    while (running_ && std::chrono::steady_clock::now() < deadline) {
      for (Target& target : targets_) {
        for (bool sent = false; !sent && running_;) {
          sent = VPIPC_Send(target.id, target.data.data(), static_cast<unsigned int>(target.data.size())) == 0;
          if (sent) {
            ++target.accepted;
          } else {
            ++refusals_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
      }
      if (pause_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
    }
  }

  std::vector<Target> targets_;
  unsigned long long refusals_ = 0;
  std::atomic<bool> running_ { false };
  std::thread thread_;
};

}  // namespace

// Lets a test make every allocation of one thread fail, as a process out of memory would.
__attribute__((visibility("default"))) void* operator new(std::size_t size) {
  if (t_fail_allocations) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((visibility("default"))) void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "log-on-output") dup2(STDOUT_FILENO, STDERR_FILENO);
  Stream stream;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "connect") {
      int mode = 0;
      std::string name;
      words >> mode >> name;
      g_handle = VPIPC_Connect(mode, name.c_str());
      if (!g_handle) {
        Say("handle null");
        continue;
      }
      VPIPC_AddListener(g_handle, &OnMessage, nullptr);
      VPIPC_RegisterStatusCallback(&OnStatus, nullptr);
      Say("handle " + std::to_string(VPIPC_GetCommunicationID(g_handle)));
    } else if (command == "send") {
      int target = 0;
      std::string text;
      words >> target >> text;
      Say("sent " + std::to_string(VPIPC_Send(target, text.data(), static_cast<unsigned int>(text.size()))));
    } else if (command == "burst") {
      int target = 0, count = 0;
      words >> target >> count;
      for (int i = 0; i < count; ++i) {
        std::string text = std::to_string(i);
        VPIPC_Send(target, text.data(), static_cast<unsigned int>(text.size()));
      }
      Say("burst " + std::to_string(count));
    } else if (command == "sendbig") {
      int target = 0;
      unsigned int size = 0;
      words >> target >> size;
      std::vector<char> data(size);
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = linkcore_testing::PatternByte(i);
      Say("sent " + std::to_string(VPIPC_Send(target, data.data(), size)));
    } else if (command == "slow") {
      int sleep_ms = 0;
      words >> sleep_ms;
      g_last_message_ns = 0;
      g_longest_gap_ns = 0;
      g_listener_sleep_ms = sleep_ms;
      Say("slow");
    } else if (command == "gap") {
      Say("gap " + std::to_string(g_longest_gap_ns.load() / 1000000));
    } else if (command == "statuses") {
      Say("statuses " + std::to_string(g_statuses.load()));
    } else if (command == "stream") {
      int pause_us = 0;
      words >> pause_us;
      std::vector<Stream::Target> targets;
      int target = 0;
      std::size_t size = 0;
      while (words >> target >> size) targets.push_back(Stream::Target { target, std::vector<char>(size, 's') });
      stream.Start(std::move(targets), pause_us);
      Say("streaming");
    } else if (command == "stop") {
      Say(stream.Stop());
    } else if (command == "received") {
      Say("received " + std::to_string(g_received_bytes.load()) + " " + std::to_string(g_received_count.load()));
    } else if (command == "order") {
      Say("order " + std::to_string(g_next_sequence.load()) + " " + std::to_string(g_sequence_breaks.load()));
    } else if (command == "flood") {
      int target = 0;
      unsigned long long total = 0;
      unsigned int size = 0;
      words >> target >> total >> size;
      std::vector<char> data(size, 'f');
      unsigned long long sent = 0, refusals = 0;
      const auto deadline = std::chrono::steady_clock::now() + kMostFloodTime;
      while (sent < total && std::chrono::steady_clock::now() < deadline) {
        if (VPIPC_Send(target, data.data(), size) == 0) {
          sent += size;
        } else {
          if (++refusals == 1) Say("refused");
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      Say("flooded " + std::to_string(sent) + " " + std::to_string(refusals));
    } else if (command == "send-no-memory") {
      int target = 0;
      unsigned int size = 0;
      words >> target >> size;
      std::vector<char> data(size, 'm');
      t_fail_allocations = true;
      const int result = VPIPC_Send(target, data.data(), size);
      t_fail_allocations = false;
      Say("sent " + std::to_string(result));
    } else if (command == "shutdown") {
      Say("shutdown " + std::to_string(VPIPC_ShutDown(g_handle)));
    } else if (command == "shutdown-from-listener") {
      g_shutdown_from_listener = true;
      Say("armed");
    } else if (command == "exit") {
      break;
    }
  }
  stream.Stop();
  VPIPC_UnInitialize();
  return 0;
}
