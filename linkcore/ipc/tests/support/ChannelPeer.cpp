// The other process of the channel tests.
//   ChannelPeer client|server <channel id>   a channel that answers by message type (PeerProtocol.h);
//                                            prints "ready", "connected <pid>", "error", "connect-failed"
//   ChannelPeer raw <pipe path> idle         opens the pipe and never reads it
//   ChannelPeer raw <pipe path> <hex bytes>  opens the pipe with the pipe layer alone, writes the bytes,
//                                            prints "open <error>", then "closed <count> <hex>" with the
//                                            bytes read once the other end closes
//   ChannelPeer foreign-client <socket file>  (as root) connects with the effective user nobody and
//                                            idles; prints "open <status byte>"
//   ChannelPeer foreign-server <socket file>  (as root) binds the file, listens as the effective user
//                                            nobody, prints "ready" and accepts every client
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "ipc/Channel.h"
#include "kernel/TextConversion.h"
#include "pipe/PipeApi.h"
#include "support/PeerProtocol.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/WaitableEvent.h"

namespace {

using linkcore_testing::Checksum;

constexpr int kLifetimeMs = 120000;

class PeerListener : public IPC::Channel::Listener {
 public:
  IPC::Channel* channel = nullptr;
  base::WaitableEvent done { true, false };

  bool OnMessageReceived(const IPC::Message& message) override {
    switch (message.Type()) {
      case linkcore_testing::kEchoType:
        channel->Send(new IPC::Message(message));
        break;
      case linkcore_testing::kChecksumType: {
        auto reply = new IPC::Message(IPC::kRoutingIdControl, linkcore_testing::kChecksumType, IPC::Message::kPriorityNormal);
        std::uint64_t sum = Checksum(message.payload(), message.payload_size());
        reply->WriteUInt32(message.payload_size());
        reply->WriteBytes(&sum, sizeof(sum));
        channel->Send(reply);
        break;
      }
      case linkcore_testing::kSendBigType: {
        base::PickleIterator reader(message);
        int size = 0;
        reader.ReadInt(&size);
        std::vector<char> data(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = linkcore_testing::PatternByte(i);
        auto reply = new IPC::Message(IPC::kRoutingIdControl, linkcore_testing::kBigType, IPC::Message::kPriorityNormal);
        reply->WriteData(data.data(), size);
        channel->Send(reply);
        break;
      }
      default:
        break;
    }
    return true;
  }
  void OnChannelConnected(std::int32_t peer_pid) override { std::printf("connected %d\n", peer_pid); }
  void OnChannelError() override {
    std::printf("error\n");
    done.Signal();
  }
};

int RunChannel(bool server, const std::string& channel_id) {
  base::StartUpMain::StartupBaseLib();
  base::BaseThreadRunner::StartThread(base::BaseThread::IPC_IO_THREAD);
  PeerListener listener;
  std::printf("opening\n");
  auto channel = std::make_unique<IPC::Channel>(channel_id, server ? IPC::Channel::kServerMode : IPC::Channel::kClientMode,
                                                &listener);
  listener.channel = channel.get();
  auto connected = std::make_shared<bool>(false);
  IPC::Channel* raw = channel.get();
  base::BaseThread::PostWaitableTask(base::BaseThread::IPC_IO_THREAD, FROM_HERE,
                                     base::Bind([raw, connected] { *connected = raw->Connect(); }), -1);
  int result = 0;
  if (!*connected) {
    std::printf("connect-failed\n");
    result = 3;
  } else {
    std::printf("ready\n");
    if (!listener.done.TimedWait(kLifetimeMs)) result = 4;
  }
  IPC::Channel* owned = channel.release();
  base::BaseThread::PostWaitableTask(base::BaseThread::IPC_IO_THREAD, FROM_HERE,
                                     base::Bind([owned] { delete owned; }), -1);
  base::BaseThreadRunner::StopThread(base::BaseThread::IPC_IO_THREAD);
  base::StartUpMain::ShutdownBaseLib();
  return result;
}

std::vector<char> FromHex(const std::string& hex) {
  std::vector<char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// One overlapped operation, waited for on the port.
bool Complete(HANDLE port, BOOL started, DWORD* bytes) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  ULONG_PTR key;
  OVERLAPPED* overlapped;
  return GetQueuedCompletionStatus(port, bytes, &key, &overlapped, kLifetimeMs) && *bytes > 0;
}

int RunRaw(const std::string& pipe_path, const std::string& hex) {
  std::u16string path = winport::Utf8ToUtf16(pipe_path);
  HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  std::printf("open %u\n", pipe == INVALID_HANDLE_VALUE ? GetLastError() : 0u);
  if (pipe == INVALID_HANDLE_VALUE) return 0;
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  CreateIoCompletionPort(pipe, port, 1, 1);
  OVERLAPPED overlapped {};
  DWORD bytes = 0;
  if (hex == "idle") {
    // Never reads: the other end's writes fill the pipe and stay pending.
    for (;;) pause();
  }
  std::vector<char> data = FromHex(hex);
  if (!data.empty()) Complete(port, WriteFile(pipe, data.data(), static_cast<DWORD>(data.size()), nullptr, &overlapped), &bytes);
  std::string received;
  char buffer[4096];
  while (Complete(port, ReadFile(pipe, buffer, sizeof(buffer), nullptr, &overlapped), &bytes)) received.append(buffer, bytes);
  std::string received_hex;
  for (unsigned char c : received) {
    static const char kDigits[] = "0123456789abcdef";
    received_hex.push_back(kDigits[c >> 4]);
    received_hex.push_back(kDigits[c & 15]);
  }
  std::printf("closed %zu %s\n", received.size(), received_hex.c_str());
  CloseHandle(pipe);
  CloseHandle(port);
  return 0;
}

constexpr uid_t kNobody = 65534;

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  return address;
}

// The kernel records a socket's user when it connects or listens: the effective user. The file
// system user stays root, so that this process still reaches the socket in root's private folder.
bool BecomeNobodyForSockets() {
  if (setresuid(-1, kNobody, -1) != 0) return false;
  setfsuid(0);
  return setfsuid(0) == 0;  // gives the file system user in force: root again
}

int RunForeignClient(const std::string& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(socket_path);
  if (!BecomeNobodyForSockets() || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    std::printf("open failed\n");
    return 3;
  }
  char status = 0;
  std::printf("open %c\n", recv(fd, &status, 1, 0) == 1 ? status : '-');
  for (;;) pause();
}

int RunForeignServer(const std::string& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(socket_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || !BecomeNobodyForSockets() ||
      listen(fd, 4) != 0) {
    std::printf("listen failed\n");
    return 3;
  }
  std::printf("ready\n");
  std::vector<int> clients;
  for (int client; (client = accept(fd, nullptr, nullptr)) >= 0;) {
    send(client, "A", 1, MSG_NOSIGNAL);
    clients.push_back(client);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 3) return 2;
  std::string mode = argv[1];
  if (mode == "raw") return RunRaw(argv[2], argc > 3 ? argv[3] : "");
  if (mode == "foreign-client") return RunForeignClient(argv[2]);
  if (mode == "foreign-server") return RunForeignServer(argv[2]);
  if (mode == "client" || mode == "server") return RunChannel(mode == "server", argv[2]);
  return 2;
}
