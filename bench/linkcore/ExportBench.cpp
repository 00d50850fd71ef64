// linkcore_export_bench [--quick] [--trace]
// One server process and one client process talking through liblinkcore's exports, beside a raw
// AF_UNIX socket pair between two processes that writes the same frames (the 16-byte message header
// and the routing fields around the data). Three measures: 1 KiB messages client to server and
// server to client with at most kWindow unacknowledged, and the 64-byte round trip client to server
// to client. Prints both columns and the ratios.
//
// Beside them, the floor that linkcore's threads put under the round trip: a token passed along the
// same threads of two processes, with the same loops and the same completion port and pipe, and
// none of linkcore's work (HandOverFloor.h). The round trip's goal is against that floor, for the
// thread roles (nine wake-ups of a sleeping thread where a raw socket has two) are the design's;
// its ratio to the raw socket is printed for information. And the older, rougher floor: the raw
// round trip plus seven bare hand-overs (caller to control thread, control to I/O thread, I/O to
// callback thread, in each process, and the listener's wake-up of the waiting caller), each
// measured as a vpbase task posted to an idle thread and back.
//
// --trace adds where the round trip's time goes: the median time of each hand-over of one ping,
// beside the same hand-over of the floor's token.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchGoal.h"
#include "HandOverFloor.h"
#include "VPIPC.h"
#include "ipc/HopTrace.h"
#include "vpbase/Bind.h"
#include "vpbase/Thread.h"
#include "vpbase/WaitableEvent.h"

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
// The round trips and their floor take turns in blocks (see PingPong).
constexpr int kBlocks = 20;
int PingsPerBlock() { return std::max(1, g_pings / kBlocks); }

// --trace: the hop stamps of both processes (see HopTrace.h), and the median of each hop.
using IPC::HopTrace::Hop;
const char* const kHopNames[] = {
  "client: VPIPC_Send -> control thread",
  "client: control thread -> I/O write",
  "socket: client write -> server read",
  "server: I/O read -> callback thread",
  "server: listener -> VPIPC_Send",
  "server: VPIPC_Send -> control thread",
  "server: control thread -> I/O write",
  "socket: server write -> client read",
  "client: I/O read -> callback thread",
  "client: listener -> waiting caller",
};
constexpr int kHops = sizeof(kHopNames) / sizeof(kHopNames[0]);
std::atomic<std::int64_t>* g_client_stamps = nullptr;
std::atomic<std::int64_t>* g_server_stamps = nullptr;
std::string g_trace_folder;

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
  if (data[0] == 'P') {  // answer the ping with a pong of the same size; nobody waits for it here
    std::vector<char> pong(data, data + size);
    pong[0] = 'Q';
    VPIPC_Send(source, pong.data(), size);
    return true;
  }
  std::unique_lock<std::mutex> hold(g_inbox.mutex);
  g_inbox.peer = source;
  switch (data[0]) {
    case 'D':
      // The receiver waits for whole groups of kAckEvery: waking it for each message would measure
      // the wake-ups of this program, which the raw loop does not make.
      if (++g_inbox.data % kAckEvery != 0) return true;
      break;
    case 'A': ++g_inbox.acks; break;
    case 'Q': ++g_inbox.pongs; break;
    default: g_inbox.last.assign(data, data + size); break;
  }
  hold.unlock();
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

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The time stamps of one ping's way, in order; the last is the caller's wake-up.
void ReadStamps(std::int64_t woke, std::int64_t* stamps) {
  auto client = [](Hop hop) { return g_client_stamps[hop].load(std::memory_order_relaxed); };
  auto server = [](Hop hop) { return g_server_stamps[hop].load(std::memory_order_relaxed); };
  const std::int64_t way[kHops + 1] = {
    client(IPC::HopTrace::kSendCall), client(IPC::HopTrace::kControl), client(IPC::HopTrace::kWrite),
    server(IPC::HopTrace::kRead),     server(IPC::HopTrace::kCallback), server(IPC::HopTrace::kSendCall),
    server(IPC::HopTrace::kControl),  server(IPC::HopTrace::kWrite),    client(IPC::HopTrace::kRead),
    client(IPC::HopTrace::kCallback), woke,
  };
  std::copy(way, way + kHops + 1, stamps);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void SendWord(int target, const std::string& word) { VPIPC_Send(target, word.data(), static_cast<unsigned int>(word.size())); }

std::string WaitWord() {
  std::unique_lock<std::mutex> hold(g_inbox.mutex);
  g_inbox.changed.wait(hold, [] { return !g_inbox.last.empty(); });
  std::string word(g_inbox.last.begin(), g_inbox.last.end());
  g_inbox.last.clear();
  return word;
}

// The round trip in microseconds; with --trace also each hop's median, in microseconds. The pings go
// in kBlocks blocks; after each, the server is told the block's round trip ("floor <us>"), passes as
// many tokens along its floor and answers "on", so that both measures see the same load.
double PingPong(int target, std::vector<double>* hop_medians) {
  std::vector<char> ping(kPingSize, 'p');
  ping[0] = 'P';
  std::vector<std::vector<double>> hops(kHops);
  Clock::duration spent {};
  for (int i = 0; i < g_pings;) {
    const int block_start = i;
    const int block_end = std::min(g_pings, i + PingsPerBlock());
    const auto start = Clock::now();
    for (; i < block_end; ++i) {
      VPIPC_Send(target, ping.data(), static_cast<unsigned int>(ping.size()));
      WaitUntil([&] { return g_inbox.pongs > i; });
      if (!g_client_stamps) continue;
      std::int64_t stamps[kHops + 1];
      ReadStamps(NowNs(), stamps);
      for (int hop = 0; hop < kHops; ++hop) hops[hop].push_back((stamps[hop + 1] - stamps[hop]) / 1e3);
    }
    const Clock::duration block = Clock::now() - start;
    spent += block;
    SendWord(target, "floor " + std::to_string(Seconds(block) / (block_end - block_start) * 1e6));
    WaitWord();
  }
  double rtt = Seconds(spent) / g_pings * 1e6;
  for (auto& values : hops) hop_medians->push_back(Median(values));
  return rtt;
}

std::atomic<std::int64_t>* MapStamps(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* mapped = mmap(nullptr, IPC::HopTrace::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::atomic<std::int64_t>*>(mapped);
}

// The client process: streams to the server, receives its stream, measures the round trip.
int RunClient(const std::string& name) {
  if (!g_trace_folder.empty()) {
    std::string client = g_trace_folder + "/client";
    setenv("LINKCORE_HOP_TRACE", client.c_str(), 1);
    g_client_stamps = MapStamps(client);
    g_server_stamps = MapStamps(g_trace_folder + "/server");
    if (!g_client_stamps || !g_server_stamps) return 1;
  }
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
  std::vector<double> hops;
  double rtt = PingPong(kServerId, &hops);
  std::string result = "R " + std::to_string(up) + " " + std::to_string(rtt);
  for (double hop : hops) result += " " + std::to_string(hop);
  SendWord(kServerId, result);
  WaitWord();
  VPIPC_ShutDown(handle);
  return 0;
}

struct Figures {
  double up = 0, down = 0, rtt_us = 0;
  // The median over the blocks of a block's round trip against its floor's; exports only, 0 when
  // the floor failed.
  double floor_ratio = 0;
  std::vector<double> hops_us;  // --trace only
};

// The server side of the exports' measures; between the client's blocks of pings it passes as many
// tokens along the floor.
Figures RunExports(const char* self, handover_floor::TokenFloor* floor) {
  std::string name = "bench.export." + std::to_string(getpid());
  void* handle = VPIPC_Connect(VPIPC_MODE_SERVER, name.c_str());
  if (!handle) return {};
  VPIPC_AddListener(handle, &OnMessage, nullptr);
  pid_t child = fork();
  if (child == 0) {
    std::string messages = std::to_string(g_messages), pings = std::to_string(g_pings);
    execl(self, self, "--client", name.c_str(), messages.c_str(), pings.c_str(), g_trace_folder.c_str(),
          static_cast<char*>(nullptr));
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
  std::vector<double> block_ratios;
  for (; result.rfind("floor ", 0) == 0; result = WaitWord()) {
    const double pings_us = std::atof(result.c_str() + 6);
    const double tokens_us = floor->Pass(PingsPerBlock());
    if (tokens_us > 0) block_ratios.push_back(pings_us / tokens_us);
    SendWord(client, "on");
  }
  figures.floor_ratio = Median(block_ratios);
  std::istringstream fields(result.substr(1));
  fields >> figures.up >> figures.rtt_us;
  for (double hop; fields >> hop;) figures.hops_us.push_back(hop);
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

// Tasks bounced between two idle vpbase threads: the time of one task posted to the far thread and
// one posted back, in microseconds, that is two bare hand-overs. The far thread has a plain loop or
// an I/O loop, as linkcore's threads have. Each round starts after a pause longer than any thread
// polls before it sleeps: in a round trip every thread has been idle that long when it is posted to.
struct Bounce {
  base::scoped_refptr<base::MessageLoopProxy> near_loop, far_loop;
  base::WaitableEvent done { false, false };
  int rounds_left = 0;
  Clock::time_point posted;
  std::vector<double> rounds_us;
};

void BounceNear(Bounce* bounce);
void BounceFar(Bounce* bounce) { bounce->near_loop->PostTask(FROM_HERE, base::Bind(&BounceNear, bounce)); }
void BounceNear(Bounce* bounce) {
  if (bounce->posted != Clock::time_point()) {
    bounce->rounds_us.push_back(Seconds(Clock::now() - bounce->posted) * 1e6);
  }
  if (bounce->rounds_left-- == 0) {
    bounce->done.Signal();
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  bounce->posted = Clock::now();
  bounce->far_loop->PostTask(FROM_HERE, base::Bind(&BounceFar, bounce));
}

// The median round, in microseconds.
double TaskRoundTripUs(base::MessageLoop::Type far_type) {
  base::Thread near_thread("bench near"), far_thread("bench far");
  near_thread.StartWithType(base::MessageLoop::TYPE_DEFAULT);
  far_thread.StartWithType(far_type);
  Bounce bounce;
  bounce.near_loop = near_thread.message_loop_proxy();
  bounce.far_loop = far_thread.message_loop_proxy();
  bounce.rounds_left = std::min(g_pings, 2000);
  bounce.near_loop->PostTask(FROM_HERE, base::Bind(&BounceNear, &bounce));
  bounce.done.Wait();
  far_thread.Stop();
  near_thread.Stop();
  return Median(bounce.rounds_us);
}

// Two files for the processes' hop stamps in a fresh folder; empty when they cannot be made.
std::string MakeTraceFolder() {
  char folder[] = "/tmp/linkcore-trace-XXXXXX";
  if (!mkdtemp(folder)) return std::string();
  for (const char* name : { "/client", "/server" }) {
    std::string path = std::string(folder) + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, IPC::HopTrace::kSize) != 0) return std::string();
    close(fd);
  }
  return folder;
}

void RemoveTraceFolder(const std::string& folder) {
  for (const char* name : { "/client", "/server" }) unlink((folder + name).c_str());
  rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], handover_floor::kPeerFlag) == 0) return handover_floor::RunPeer(argv[2]);
  if (argc >= 6 && std::strcmp(argv[1], "--client") == 0) {
    g_messages = std::atoi(argv[3]);
    g_pings = std::atoi(argv[4]);
    g_trace_folder = argv[5];
    return RunClient(argv[2]);
  }
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      g_messages = 10000;
      g_pings = 1000;
    } else if (std::strcmp(argv[i], "--trace") == 0) {
      trace = true;
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--trace]\n", argv[0]);
      return 2;
    }
  }
  if (trace) {
    g_trace_folder = MakeTraceFolder();
    if (g_trace_folder.empty()) {
      std::perror("linkcore_export_bench: trace files");
      return 1;
    }
    setenv("LINKCORE_HOP_TRACE", (g_trace_folder + "/server").c_str(), 1);
  }
  // Raw first: its fork happens before linkcore starts any thread.
  Figures raw = RunRaw();
  handover_floor::TokenFloor floor;
  floor.Start(argv[0]);
  Figures ipc = RunExports(argv[0], &floor);
  if (trace) RemoveTraceFolder(g_trace_folder);
  const handover_floor::Figures path_floor = floor.Result();
  double plain_round = TaskRoundTripUs(base::MessageLoop::TYPE_DEFAULT);
  double io_round = TaskRoundTripUs(base::MessageLoop::TYPE_IO);
  // Per process: to the control thread and to the callback thread (plain loops), to the I/O thread;
  // and the waiting caller's wake-up, counted as a plain one.
  double floor_us = raw.rtt_us + 1.5 * plain_round + 2 * io_round;

  std::printf("%-38s %14s %14s %8s\n", "measure", "VPIPC", "raw AF_UNIX", "ratio");
  using ks_bench::Bound;
  const double up_ratio = ipc.up / raw.up;
  const double down_ratio = ipc.down / raw.down;
  const double round_trip_ratio = ipc.rtt_us / raw.rtt_us;
  const double floor_ratio = ipc.floor_ratio;
  std::printf("%-38s %14.0f %14.0f %8.2f  (%s)\n", "1 KiB client->server, msgs/s", ipc.up, raw.up, up_ratio,
              ks_bench::CheckGoal("1 KiB client->server, VPIPC / raw", up_ratio, Bound::AtLeast, 0.5).c_str());
  std::printf("%-38s %14.0f %14.0f %8.2f  (%s)\n", "1 KiB server->client, msgs/s", ipc.down, raw.down, down_ratio,
              ks_bench::CheckGoal("1 KiB server->client, VPIPC / raw", down_ratio, Bound::AtLeast, 0.5).c_str());
  std::printf("%-38s %14.1f %14.1f %8.2f  (for information)\n", "64 B round trip, us", ipc.rtt_us, raw.rtt_us,
              round_trip_ratio);
  std::printf("%-38s %14.1f %14s %8.2f  (the round trip against it, median of %d blocks: %s)\n",
              "floor: token along the same threads, us", path_floor.round_trip_us, "", floor_ratio, kBlocks,
              ks_bench::CheckGoal("64 B round trip, VPIPC / token floor", floor_ratio, Bound::AtMost, 1.3).c_str());
  std::printf("%-38s %14.1f %14s %8s\n", "task to a plain thread and back, us", plain_round, "", "");
  std::printf("%-38s %14.1f %14s %8s\n", "task to an I/O thread and back, us", io_round, "", "");
  std::printf("%-38s %14.1f %14s %8.2f  (against the round trip)\n", "floor: raw + 7 bare hand-overs, us", floor_us,
              "", ipc.rtt_us / floor_us);
  if (trace && static_cast<int>(ipc.hops_us.size()) == kHops &&
      static_cast<int>(path_floor.hop_us.size()) == kHops) {
    std::printf("\n%-40s %10s %10s\n", "hop of one ping (medians, us)", "ping", "token");
    double sum = 0, floor_sum = 0;
    for (int hop = 0; hop < kHops; ++hop) {
      std::printf("%-40s %10.1f %10.1f\n", kHopNames[hop], ipc.hops_us[hop], path_floor.hop_us[hop]);
      sum += ipc.hops_us[hop];
      floor_sum += path_floor.hop_us[hop];
    }
    std::printf("%-40s %10.1f %10.1f\n", "sum of the medians", sum, floor_sum);
  }
  // A side that could not be measured gives no figure: the run failed, whatever the ratios say.
  if (raw.rtt_us <= 0 || ipc.rtt_us <= 0 || floor_ratio <= 0) {
    std::fprintf(stderr, "linkcore_export_bench: a measure failed (raw, exports or the token floor)\n");
    return 1;
  }
  return 0;
}
