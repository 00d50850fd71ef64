// linkcore_channel_bench [--quick]
// Two processes, three measures, each over IPC::Channel and over a raw AF_UNIX socket pair:
// 1 KiB messages one way, 64-byte ping-pong, 64 KiB messages one way. A message has the same
// number of bytes on the wire in both columns (the channel's 16-byte header included).
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ipc/Channel.h"
#include "ipc/Message.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/PlatformThread.h"
#include "vpbase/WaitableEvent.h"

namespace {

using Clock = std::chrono::steady_clock;
using base::BaseThread;

// Message type tags: data messages carry the payload, and the receiver answers with ack and done
// messages that are header-only.
constexpr std::uint32_t kDataType = 1;
constexpr std::uint32_t kAckType = 2;
constexpr std::uint32_t kDoneType = 3;
// The channel's sender keeps at most four acknowledgement steps of bytes unacknowledged; the
// receiver acknowledges every step. Raw sockets get their pacing from the kernel's buffer.
constexpr std::size_t kAckStepBytes = 256 * 1024;

// Number of messages per acknowledgement step. For example, 262144 / 1024 = 256 for 1 KiB
// messages, 4096 for 64-byte ones and 4 for 64 KiB ones; the max keeps it at least 1 for messages
// larger than a step.
int AckEvery(std::size_t wire_size) { return static_cast<int>(std::max<std::size_t>(1, kAckStepBytes / wire_size)); }
constexpr std::size_t kHeader = IPC::kMessageHeaderSize;

struct Measure {
  const char* name;
  std::size_t wire_size;  // bytes per message, header included
  int count;
  bool ping_pong;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// ---- raw socket pair ----

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t sent = write(fd, data, size);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t got = read(fd, data, size);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Times one measure over a socket pair to a forked child. One way, the child reads whole 64 KiB
// chunks by byte count because stream reads need not follow message boundaries. It then writes one
// byte, so the parent's clock stops only after every byte is consumed. In ping-pong the child
// echoes each message.
double RunRaw(const Measure& measure) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  pid_t child = fork();
  std::vector<char> buffer(measure.wire_size, 'r');
  if (child == 0) {
    close(fds[0]);
    if (measure.ping_pong) {
      for (int i = 0; i < measure.count; ++i) {
        if (!ReadAll(fds[1], buffer.data(), buffer.size()) || !WriteAll(fds[1], buffer.data(), buffer.size())) _exit(1);
      }
    } else {
      std::vector<char> chunk(1 << 16);
      // The total byte count, for example 20000 × 65536 = 1,310,720,000, is held in 64 bits.
      std::uint64_t left = static_cast<std::uint64_t>(measure.count) * measure.wire_size;
      while (left > 0) {
        ssize_t got = read(fds[1], chunk.data(), chunk.size());
        if (got <= 0) _exit(1);
        left -= static_cast<std::uint64_t>(got);
      }
      char ack = 'a';
      WriteAll(fds[1], &ack, 1);
    }
    // _exit leaves the child without running atexit handlers or flushing stdio buffers copied from
    // the parent.
    _exit(0);
  }
  close(fds[1]);
  auto start = Clock::now();
  if (measure.ping_pong) {
    for (int i = 0; i < measure.count; ++i) {
      WriteAll(fds[0], buffer.data(), buffer.size());
      ReadAll(fds[0], buffer.data(), buffer.size());
    }
  } else {
    for (int i = 0; i < measure.count; ++i) WriteAll(fds[0], buffer.data(), buffer.size());
    char ack;
    ReadAll(fds[0], &ack, 1);
  }
  double seconds = Seconds(Clock::now() - start);
  close(fds[0]);
  // Reaps the child after the timing, so its exit is not measured.
  waitpid(child, nullptr, 0);
  return seconds;
}

// ---- IPC::Channel ----

IPC::Message* MakeMessage(std::uint32_t type, std::size_t wire_size) {
  auto* message = new IPC::Message(IPC::kRoutingIdControl, type, IPC::Message::kPriorityNormal);
  // The filler is 128 KiB, which is enough for the largest payload, 65536 − 16 bytes.
  static const std::string filler(1 << 17, 'c');
  // The payload is wire_size minus the header, e.g. 1024 − 16 = 1008 bytes. Header-sized ack and
  // done messages get none.
  if (wire_size > kHeader) message->WriteBytes(filler.data(), static_cast<int>(wire_size - kHeader));
  return message;
}

// Both ends' listener; everything runs on the I/O thread.
class BenchListener : public IPC::Channel::Listener {
 public:
  IPC::Channel* channel = nullptr;
  Measure measure {};
  // True only in the benchmark process. The exec'd peer keeps false and acts as receiver.
  bool sender = false;
  base::WaitableEvent connected { true, false };
  base::WaitableEvent done { true, false };
  int sent = 0;
  int received = 0;
  // Counted in messages, raised a whole step per ack received.
  int acknowledged = 0;

  bool OnMessageReceived(const IPC::Message& message) override {
    if (sender) {
      if (message.Type() == kDoneType) {
        done.Signal();
      } else if (message.Type() == kAckType) {
        // Each ack stands for one full step of messages, which reopens the window that SendSome
        // fills again.
        acknowledged += AckEvery(measure.wire_size);
        SendSome();
      } else if (++received < measure.count) {
        channel->Send(MakeMessage(kDataType, measure.wire_size));  // ping-pong: the next ping
      } else {
        done.Signal();
      }
      return true;
    }
    // Receiver.
    if (measure.ping_pong) {
      // Echoes a copy of the ping, so the reply has the same size.
      channel->Send(new IPC::Message(message));
    } else if (++received == measure.count) {
      channel->Send(MakeMessage(kDoneType, kHeader));
    } else if (received % AckEvery(measure.wire_size) == 0) {
      channel->Send(MakeMessage(kAckType, kHeader));
    }
    return true;
  }
  void OnChannelConnected(std::int32_t) override { connected.Signal(); }
  // Signalling done here keeps the waiting main thread from blocking forever when the peer dies.
  void OnChannelError() override {
    std::fprintf(stderr, "channel error\n");
    done.Signal();
  }

  void SendSome() {
    // Keeps at most four steps in flight, e.g. 4 × 256 messages of 1 KiB, which is 1 MiB.
    while (sent < measure.count && sent - acknowledged < 4 * AckEvery(measure.wire_size)) {
      channel->Send(MakeMessage(kDataType, measure.wire_size));
      ++sent;
    }
  }
};

// ok is read right after the post, so the result depends on PostWaitableTask having run Connect on
// the I/O thread by then.
std::unique_ptr<IPC::Channel> OpenChannel(const std::string& id, IPC::Channel::Mode mode, BenchListener* listener) {
  auto channel = std::make_unique<IPC::Channel>(id, mode, listener);
  // Set before Connect so the listener can send as soon as callbacks start.
  listener->channel = channel.get();
  bool ok = false;
  IPC::Channel* raw = channel.get();
  BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([raw, &ok] { ok = raw->Connect(); }), -1);
  if (!ok) return nullptr;
  return channel;
}

// Deletes the channel on the I/O thread, where its callbacks run.
void CloseChannel(std::unique_ptr<IPC::Channel> channel) {
  IPC::Channel* raw = channel.release();
  BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([raw] { delete raw; }), -1);
}

// Entry point of the exec'd peer. argv holds --peer, channel id, count, wire size, the ping-pong
// flag and a placeholder; fewer than seven arguments returns 2.
int RunPeer(int argc, char** argv) {
  if (argc < 7) return 2;
  BenchListener listener;
  // The order of the initialiser follows Measure: name, wire_size, count, ping_pong.
  listener.measure = Measure { "", std::strtoull(argv[4], nullptr, 10), std::atoi(argv[3]), std::string(argv[5]) == "1" };
  base::StartUpMain::StartupBaseLib();
  base::BaseThreadRunner::StartThread(BaseThread::IPC_IO_THREAD);
  auto channel = OpenChannel(argv[2], IPC::Channel::kClientMode, &listener);
  if (!channel) return 3;
  // The parent ends the peer when it has its figures.
  for (;;) pause();
  (void)argv[6];
}

// The server end is opened before the fork. The child then execs this program as the client peer
// with the channel id, so it starts a fresh process image.
double RunChannel(const Measure& measure, const char* self) {
  BenchListener listener;
  listener.measure = measure;
  listener.sender = true;
  std::string id = IPC::Channel::NewChannelId();
  auto channel = OpenChannel(id, IPC::Channel::kServerMode, &listener);
  if (!channel) return -1;
  pid_t child = fork();
  if (child == 0) {
    std::string count = std::to_string(measure.count);
    std::string size = std::to_string(measure.wire_size);
    execl(self, self, "--peer", id.c_str(), count.c_str(), size.c_str(), measure.ping_pong ? "1" : "0", "x", nullptr);
    _exit(127);
  }
  // Timing starts only after the connection, so process start-up and connecting are left out.
  listener.connected.TimedWait(10000);
  auto start = Clock::now();
  // The first send is posted to the I/O thread, since listener state is otherwise touched only
  // there.
  BaseThread::PostTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([&listener] {
    if (listener.measure.ping_pong) {
      listener.channel->Send(MakeMessage(kDataType, listener.measure.wire_size));
    } else {
      listener.SendSome();
    }
  }));
  // Ends on the last echo, on the receiver's done message, or on a channel error.
  listener.done.Wait();
  double seconds = Seconds(Clock::now() - start);
  // The peer loops forever in pause, so it has to be killed.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  CloseChannel(std::move(channel));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peer") return RunPeer(argc, argv);
  bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  // --quick divides every count by ten, e.g. 200000 becomes 20000.
  int scale = quick ? 10 : 1;
  const Measure measures[] = {
    { "1 KiB one way", 1024, 200000 / scale, false },
    { "64-byte ping-pong", 64, 50000 / scale, true },
    { "64 KiB one way", 65536, 20000 / scale, false },
  };

  // Raw figures first: the forks then happen before any thread exists.
  // LINKCORE_BENCH_ONLY=<1..3> runs one measure alone (for profiling).
  const char* only_text = std::getenv("LINKCORE_BENCH_ONLY");
  // 0 or an unset variable selects every measure; 1 to 3 selects one by position.
  int only = only_text ? std::atoi(only_text) : 0;
  auto selected = [only](int i) { return only == 0 || only == i + 1; };
  double raw[3] = { 1, 1, 1 };
  for (int i = 0; i < 3; ++i) {
    if (selected(i)) raw[i] = RunRaw(measures[i]);
  }

  logging::SetMinLogLevel(logging::LOG_ERROR);
  base::StartUpMain::StartupBaseLib();
  base::BaseThreadRunner::StartThread(BaseThread::IPC_IO_THREAD);
  double channel[3] = { 1, 1, 1 };
  for (int i = 0; i < 3; ++i) {
    // /proc/self/exe lets the peer run this same binary.
    if (selected(i)) channel[i] = RunChannel(measures[i], "/proc/self/exe");
  }
  base::BaseThreadRunner::StopThread(BaseThread::IPC_IO_THREAD);
  base::StartUpMain::ShutdownBaseLib();

  std::printf("%-20s %-22s %14s %14s %8s\n", "measure", "figure", "IPC::Channel", "raw AF_UNIX", "ratio");
  for (int i = 0; i < 3; ++i) {
    if (!selected(i)) continue;
    const Measure& m = measures[i];
    // Messages or round trips per second: count divided by elapsed seconds.
    double channel_rate = m.count / channel[i];
    double raw_rate = m.count / raw[i];
    if (m.ping_pong) {
      std::printf("%-20s %-22s %14.1f %14.1f %8.2f\n", m.name, "round trips/s", channel_rate, raw_rate, channel_rate / raw_rate);
      // Microseconds per round trip, e.g. 5000 round trips in 0.5 s gives 100 µs.
      std::printf("%-20s %-22s %14.2f %14.2f %8.2f\n", "", "round-trip latency us", 1e6 * channel[i] / m.count,
                  1e6 * raw[i] / m.count, channel[i] / raw[i]);
    } else {
      std::printf("%-20s %-22s %14.0f %14.0f %8.2f\n", m.name, "messages/s", channel_rate, raw_rate, channel_rate / raw_rate);
      // rate × wire_size / 1048576, e.g. 100000 messages/s × 1024 bytes ≈ 97.7 MiB/s. Both columns
      // share the wire size, so the ratio equals the message-rate ratio.
      std::printf("%-20s %-22s %14.1f %14.1f %8.2f\n", "", "MiB/s", channel_rate * m.wire_size / 1048576.0,
                  raw_rate * m.wire_size / 1048576.0, channel_rate / raw_rate);
    }
  }
  std::printf("(%d messages one way, %d round trips; ratio = channel / raw, latency ratio = channel / raw time)\n",
              measures[0].count, measures[1].count);
  return 0;
}
