// linkcore_export_bench [--quick]
// One server process and one client process talking through liblinkcore's exports, beside a raw
// AF_UNIX socket pair between two processes that writes the same frames (the 16-byte message header
// and the routing fields around the data). Three measures: 1 KiB messages client to server and
// server to client with at most kWindow unacknowledged, and the 64-byte round trip client to server
// to client. Prints both columns and the ratios.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "VPIPC.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDataSize = 1024;
constexpr std::size_t kPingSize = 64;
constexpr std::size_t kFrameOverhead = 16 + 16;  // message header and routing fields
constexpr int kAckEvery = 32;
constexpr int kWindow = 256;
constexpr int kServerId = 10000;

int g_messages = 100000;
int g_pings = 10000;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// What one side's listener hears: counts of data and acks, the last pong, and control words.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  long data = 0;
  long acks = 0;
  long pongs = 0;
  int peer = -1;
  std::vector<char> last;
};
Inbox g_inbox;

bool OnMessage(void*, int source, const void* bytes, unsigned int size, void**, unsigned int*) {
  const char* data = static_cast<const char*>(bytes);
  std::lock_guard<std::mutex> hold(g_inbox.mutex);
  g_inbox.peer = source;
  switch (data[0]) {
    case 'D': ++g_inbox.data; break;
    case 'A': ++g_inbox.acks; break;
    case 'P': {  // answer the ping with a pong of the same size
      std::vector<char> pong(data, data + size);
      pong[0] = 'Q';
      VPIPC_Send(source, pong.data(), size);
      break;
    }
    case 'Q': ++g_inbox.pongs; break;
    default: g_inbox.last.assign(data, data + size); break;
  }
  g_inbox.changed.notify_all();
  return true;
}

template <typename Ready>
void WaitUntil(Ready ready) {
  std::unique_lock<std::mutex> hold(g_inbox.mutex);
  g_inbox.changed.wait(hold, ready);
}

// Sends g_messages data messages to the target, waiting for acks to keep at most kWindow in flight.
double SendStream(int target) {
  std::vector<char> data(kDataSize, 'x');
  data[0] = 'D';
  auto start = Clock::now();
  for (int sent = 0; sent < g_messages; ++sent) {
    WaitUntil([&] { return sent - g_inbox.acks * kAckEvery < kWindow; });
    VPIPC_Send(target, data.data(), static_cast<unsigned int>(data.size()));
  }
  WaitUntil([&] { return g_inbox.acks >= g_messages / kAckEvery; });
  return g_messages / Seconds(Clock::now() - start);
}

// Receives g_messages data messages, acknowledging every kAckEvery to the sender.
void ReceiveStream(int sender) {
  char ack = 'A';
  for (long acked = 0; acked < g_messages / kAckEvery;) {
    WaitUntil([&] { return g_inbox.data >= (acked + 1) * kAckEvery; });
    VPIPC_Send(sender, &ack, 1);
    ++acked;
  }
}

double PingPong(int target) {
  std::vector<char> ping(kPingSize, 'p');
  ping[0] = 'P';
  auto start = Clock::now();
  for (int i = 0; i < g_pings; ++i) {
    VPIPC_Send(target, ping.data(), static_cast<unsigned int>(ping.size()));
    WaitUntil([&] { return g_inbox.pongs > i; });
  }
  return Seconds(Clock::now() - start) / g_pings * 1e6;
}

void SendWord(int target, const std::string& word) { VPIPC_Send(target, word.data(), static_cast<unsigned int>(word.size())); }

std::string WaitWord() {
  std::unique_lock<std::mutex> hold(g_inbox.mutex);
  g_inbox.changed.wait(hold, [] { return !g_inbox.last.empty(); });
  std::string word(g_inbox.last.begin(), g_inbox.last.end());
  g_inbox.last.clear();
  return word;
}

// The client process: streams to the server, receives its stream, measures the round trip.
int RunClient(const std::string& name) {
  void* handle = nullptr;
  for (int attempt = 0; attempt < 100 && !handle; ++attempt) handle = VPIPC_Connect(VPIPC_MODE_CLIENT, name.c_str());
  if (!handle) return 1;
  VPIPC_AddListener(handle, &OnMessage, nullptr);
  SendWord(kServerId, "hello");
  WaitWord();  // the server heard us: listeners are in place on both sides
  double up = SendStream(kServerId);
  SendWord(kServerId, "down");
  ReceiveStream(kServerId);
  WaitWord();
  double rtt = PingPong(kServerId);
  char result[128];
  std::snprintf(result, sizeof(result), "R %.1f %.2f", up, rtt);
  SendWord(kServerId, result);
  WaitWord();
  VPIPC_ShutDown(handle);
  return 0;
}

struct Figures {
  double up = 0, down = 0, rtt_us = 0;
};

Figures RunExports(const char* self) {
  std::string name = "bench.export." + std::to_string(getpid());
  void* handle = VPIPC_Connect(VPIPC_MODE_SERVER, name.c_str());
  if (!handle) return {};
  VPIPC_AddListener(handle, &OnMessage, nullptr);
  pid_t child = fork();
  if (child == 0) {
    std::string messages = std::to_string(g_messages), pings = std::to_string(g_pings);
    execl(self, self, "--client", name.c_str(), messages.c_str(), pings.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Figures figures;
  WaitWord();
  int client;
  {
    std::lock_guard<std::mutex> hold(g_inbox.mutex);
    client = g_inbox.peer;
  }
  SendWord(client, "go");
  ReceiveStream(client);
  WaitWord();  // "down"
  {
    std::lock_guard<std::mutex> hold(g_inbox.mutex);
    g_inbox.acks = 0;
  }
  figures.down = SendStream(client);
  SendWord(client, "ping");
  std::string result = WaitWord();
  std::sscanf(result.c_str(), "R %lf %lf", &figures.up, &figures.rtt_us);
  SendWord(client, "bye");
  int status = 0;
  waitpid(child, &status, 0);
  VPIPC_ShutDown(handle);
  return figures;
}

// Raw socket pair with the same frames and the same acknowledgements.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}
bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = read(fd, data, size);
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

void RawReceive(int fd, std::size_t frame) {
  std::vector<char> buffer(frame);
  std::vector<char> ack(kFrameOverhead + 4, 'A');
  for (int i = 1; i <= g_messages; ++i) {
    ReadAll(fd, buffer.data(), frame);
    if (i % kAckEvery == 0) WriteAll(fd, ack.data(), ack.size());
  }
}

double RawSend(int fd, std::size_t frame) {
  std::vector<char> buffer(frame, 'x');
  std::vector<char> ack(kFrameOverhead + 4);
  long acks = 0;
  auto start = Clock::now();
  for (int sent = 0; sent < g_messages; ++sent) {
    while (sent - acks * kAckEvery >= kWindow) {
      ReadAll(fd, ack.data(), ack.size());
      ++acks;
    }
    WriteAll(fd, buffer.data(), frame);
  }
  while (acks < g_messages / kAckEvery) {
    ReadAll(fd, ack.data(), ack.size());
    ++acks;
  }
  return g_messages / Seconds(Clock::now() - start);
}

Figures RunRaw() {
  const std::size_t data_frame = kFrameOverhead + kDataSize;
  const std::size_t ping_frame = kFrameOverhead + kPingSize;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    int fd = fds[1];
    double up = RawSend(fd, data_frame);
    RawReceive(fd, data_frame);
    std::vector<char> ping(ping_frame);
    for (int i = 0; i < g_pings; ++i) {
      ReadAll(fd, ping.data(), ping.size());
      WriteAll(fd, ping.data(), ping.size());
    }
    WriteAll(fd, reinterpret_cast<const char*>(&up), sizeof(up));
    _exit(0);
  }
  close(fds[1]);
  int fd = fds[0];
  Figures figures;
  RawReceive(fd, data_frame);
  figures.down = RawSend(fd, data_frame);
  std::vector<char> ping(ping_frame, 'p');
  auto start = Clock::now();
  for (int i = 0; i < g_pings; ++i) {
    WriteAll(fd, ping.data(), ping.size());
    ReadAll(fd, ping.data(), ping.size());
  }
  figures.rtt_us = Seconds(Clock::now() - start) / g_pings * 1e6;
  ReadAll(fd, reinterpret_cast<char*>(&figures.up), sizeof(figures.up));
  close(fd);
  waitpid(child, nullptr, 0);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--client") == 0) {
    g_messages = std::atoi(argv[3]);
    g_pings = std::atoi(argv[4]);
    return RunClient(argv[2]);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--quick") == 0) {
    g_messages = 10000;
    g_pings = 1000;
  }
  // Raw first: its fork happens before linkcore starts any thread.
  Figures raw = RunRaw();
  Figures ipc = RunExports(argv[0]);
  std::printf("%-34s %14s %14s %8s\n", "measure", "VPIPC", "raw AF_UNIX", "ratio");
  std::printf("%-34s %14.0f %14.0f %8.2f  (goal >= 0.33)\n", "1 KiB client->server, msgs/s", ipc.up, raw.up, ipc.up / raw.up);
  std::printf("%-34s %14.0f %14.0f %8.2f  (goal >= 0.33)\n", "1 KiB server->client, msgs/s", ipc.down, raw.down,
              ipc.down / raw.down);
  std::printf("%-34s %14.1f %14.1f %8.2f  (goal <= 3)\n", "64 B round trip, us", ipc.rtt_us, raw.rtt_us,
              ipc.rtt_us / raw.rtt_us);
  return 0;
}
