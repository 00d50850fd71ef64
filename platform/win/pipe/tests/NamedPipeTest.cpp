/*
 * Tests the pipe layer end to end over real sockets. Pipe names are made unique with the process
 * id and a counter. The fixture gives each test a server that allows two instances and a port with
 * separate keys for server and client; ConnectPair accepts one client. A client open blocks until
 * the server answers, so opens run on another thread while the test thread pumps the port.
 * NamedPipeCreateTest covers creation and open errors, the socket folder and its name hashing,
 * stale socket files and close-on-exec.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <dirent.h>
#include <future>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"
#include "kernel/Sha1.h"
#include "pipe/PipeApi.h"
#include "pipe/PipeFolder.h"
#include "testing/TempHome.h"

namespace {

constexpr DWORD kServerOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;

std::string UniqueSocketName(const std::string& what) {
  // The counter keeps names apart within one process; the process id keeps concurrent test
  // processes apart.
  static int counter = 0;
  return "vpipc.pipetest." + what + "." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

std::u16string PathOf(const std::string& socket_name) { return winport::Utf8ToUtf16("\\\\.\\pipe\\" + socket_name); }

HANDLE CreateServer(const std::string& socket_name, DWORD max_instances = 1) {
  return CreateNamedPipeW(PathOf(socket_name).c_str(), kServerOpenMode, 0, max_instances, 4096, 4096, 5000, nullptr);
}

HANDLE OpenClient(const std::string& socket_name) {
  return CreateFileW(PathOf(socket_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

std::string SocketPathOf(const std::string& socket_name) {
  std::string path;
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; on failure the path is empty.
  EXPECT_TRUE(winport::GetNamedPipeSocketPath(PathOf(socket_name).c_str(), &path));
  return path;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof(address.sun_path) - 1));
  return address;
}

// A bare socket connect that skips the pipe layer's open; -1 when the connect fails.
int RawConnect(const std::string& socket_name) {
  int raw = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = AddressOf(SocketPathOf(socket_name));
  // The socket is blocking, and connect returns as soon as the connection is queued, before any
  // accept.
  if (connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(raw);
    return -1;
  }
  return raw;
}

struct Packet {
  BOOL ok;
  DWORD bytes;
  ULONG_PTR key;
  OVERLAPPED* overlapped;
  DWORD error;
};

// A server instance, a port, and a client connected to it through the port.
class NamedPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = UniqueSocketName("pair");
    port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    // Two instances are allowed so that the hand-over test can add a second one; kServerOpenMode
    // makes this the first instance.
    server = CreateServer(name, 2);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Associating a handle with an existing port returns that same port.
    ASSERT_EQ(CreateIoCompletionPort(server, port, kServerKey, 1), port);
  }
  void TearDown() override {
    // Tests that close a handle themselves reset it to INVALID_HANDLE_VALUE, so it is not closed
    // twice here.
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    CloseHandle(port);
  }

  Packet Next(DWORD timeout_ms = 5000) {
    Packet packet {};
    packet.ok = GetQueuedCompletionStatus(port, &packet.bytes, &packet.key, &packet.overlapped, timeout_ms);
    // The error is read at once, before any later call can overwrite it.
    packet.error = packet.ok ? 0 : GetLastError();
    return packet;
  }

  // The client's open waits for the server's answer, which comes while the port is waited on.
  HANDLE OpenWhilePumping(const std::string& socket_name, std::vector<Packet>* packets = nullptr) {
    // std::launch::async runs the open on its own thread, so this thread is free to pump the port.
    auto opened = std::async(std::launch::async, [socket_name] {
      HANDLE handle = OpenClient(socket_name);
      return std::make_pair(handle, handle == INVALID_HANDLE_VALUE ? GetLastError() : 0u);
    });
    while (opened.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      // Short 10 ms waits let the loop keep checking the future; a timeout packet has a null
      // OVERLAPPED and is dropped.
      Packet packet = Next(10);
      if (packet.overlapped && packets) packets->push_back(packet);
    }
    auto [handle, error] = opened.get();
    // The opening thread's error is set here, so the caller's GetLastError reports the open's
    // outcome.
    SetLastError(error);
    return handle;
  }

  void ConnectPair() {
    // The accept must be pending before the client opens, or the client would not be taken.
    ASSERT_FALSE(ConnectNamedPipe(server, &accept));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    std::vector<Packet> packets;
    client = OpenWhilePumping(name, &packets);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // The accept's completion may come only after the open returned, so it is waited for here.
    if (packets.empty()) packets.push_back(Next());
    ASSERT_EQ(packets[0].overlapped, &accept);
    ASSERT_TRUE(packets[0].ok);
    // The client can be associated with the port only after its handle exists.
    ASSERT_EQ(CreateIoCompletionPort(client, port, kClientKey, 1), port);
  }

  static constexpr ULONG_PTR kServerKey = 1;
  static constexpr ULONG_PTR kClientKey = 2;
  std::string name;
  HANDLE port = nullptr;
  HANDLE server = INVALID_HANDLE_VALUE;
  HANDLE client = INVALID_HANDLE_VALUE;
  OVERLAPPED accept {};
};

TEST_F(NamedPipeTest, BytesCrossBothWaysThroughCompletions) {
  ConnectPair();
  char buffer[64];
  OVERLAPPED read {}, write {};
  // A read before any data is pending; the write completes it.
  EXPECT_FALSE(ReadFile(server, buffer, sizeof(buffer), nullptr, &read));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  DWORD written = 0;
  // A 5-byte write to an idle pipe finishes at once and returns TRUE with its count, yet it still
  // queues a packet, so two packets follow.
  EXPECT_TRUE(WriteFile(client, "hello", 5, &written, &write));
  EXPECT_EQ(written, 5u);
  // The two packets may arrive in either order, so the loop tells them apart by their OVERLAPPED.
  std::vector<Packet> packets { Next(), Next() };
  bool saw_read = false, saw_write = false;
  for (const Packet& packet : packets) {
    ASSERT_TRUE(packet.ok);
    EXPECT_EQ(packet.bytes, 5u);
    if (packet.overlapped == &read) saw_read = packet.key == kServerKey;
    if (packet.overlapped == &write) saw_write = packet.key == kClientKey;
  }
  EXPECT_TRUE(saw_read && saw_write);
  EXPECT_EQ(std::string(buffer, 5), "hello");

  // A read of data already there finishes at once and still queues its completion.
  EXPECT_TRUE(WriteFile(server, "back", 4, nullptr, &write));
  // This consumes the server write's completion.
  Next();
  // The 20 ms pause lets the 4 bytes arrive, so the read below finishes at once.
  usleep(20000);
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(client, buffer, sizeof(buffer), &got, &read));
  EXPECT_EQ(got, 4u);
  Packet packet = Next();
  EXPECT_EQ(packet.overlapped, &read);
  EXPECT_EQ(packet.bytes, 4u);
}

TEST_F(NamedPipeTest, LargeWriteIsKeptUntilTheReaderTakesItAll) {
  ConnectPair();
  // 8 << 20 is 8,388,608 bytes, far more than the 4096-byte buffers, so the write stays pending.
  std::string big(8u << 20, '\0');
  // A varied byte pattern, so a chunk that is lost or reordered shows up in the final comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  OVERLAPPED write {}, read {};
  EXPECT_FALSE(WriteFile(client, big.data(), static_cast<DWORD>(big.size()), nullptr, &write));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);

  std::string received;
  std::vector<char> buffer(65536);
  bool write_done = false;
  bool reading = false;
  // Each read takes at most 65536 bytes, so at least 128 reads are needed; the round cap only
  // stops a loop that makes no progress.
  for (int round = 0; round < 100000 && (received.size() < big.size() || !write_done); ++round) {
    if (!reading && received.size() < big.size()) {
      BOOL ok = ReadFile(server, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &read);
      // A read may finish at once, but its completion is still queued, so both outcomes are
      // handled in the packet loop.
      ASSERT_TRUE(ok || GetLastError() == ERROR_IO_PENDING);
      reading = true;
    }
    Packet packet = Next();
    ASSERT_TRUE(packet.ok);
    if (packet.overlapped == &write) {
      EXPECT_EQ(packet.bytes, big.size());  // one completion for the whole buffer
      write_done = true;
    } else {
      received.append(buffer.data(), packet.bytes);
      reading = false;
    }
  }
  EXPECT_TRUE(write_done);
  EXPECT_TRUE(received == big);
}

TEST_F(NamedPipeTest, PeerGoneGivesBrokenPipeOnReadAndNoDataOnWrite) {
  ConnectPair();
  char buffer[16];
  OVERLAPPED read {}, write {};
  EXPECT_FALSE(ReadFile(server, buffer, sizeof(buffer), nullptr, &read));
  // Closing the client completes the server's pending read as a failed packet with 0 bytes.
  CloseHandle(client);
  client = INVALID_HANDLE_VALUE;
  Packet packet = Next();
  EXPECT_FALSE(packet.ok);
  EXPECT_EQ(packet.overlapped, &read);
  EXPECT_EQ(packet.bytes, 0u);
  EXPECT_EQ(packet.error, ERROR_BROKEN_PIPE);

  // Once the peer is gone, new operations fail at once instead of going pending.
  EXPECT_FALSE(ReadFile(server, buffer, sizeof(buffer), nullptr, &read));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(WriteFile(server, "x", 1, nullptr, &write));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
}

TEST_F(NamedPipeTest, CancelIoCompletesPendingOperationsAsAborted) {
  ConnectPair();
  char buffer[16];
  OVERLAPPED read {};
  EXPECT_FALSE(ReadFile(server, buffer, sizeof(buffer), nullptr, &read));
  EXPECT_TRUE(CancelIo(server));
  Packet packet = Next();
  EXPECT_FALSE(packet.ok);
  EXPECT_EQ(packet.overlapped, &read);
  EXPECT_EQ(packet.error, ERROR_OPERATION_ABORTED);
}

// The next instance is made while the current one still has its client; the name never lapses,
// and a newcomer goes to the free instance.
TEST_F(NamedPipeTest, AFurtherInstanceKeepsTheNameWhileTheServerHandsOver) {
  ConnectPair();
  const std::u16string path = PathOf(name);
  // Without the first-instance flag this call joins the existing name; its limit of 2 matches the
  // fixture's.
  HANDLE next = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, 0, 2, 4096, 4096, 5000, nullptr);
  ASSERT_NE(next, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CreateIoCompletionPort(next, port, kServerKey, 1), port);
  // The old instance closes with its client, and the name stays held by next.
  ASSERT_TRUE(CloseHandle(server));
  server = next;
  // CreateServer asks for the first instance, so it fails while any instance holds the name.
  EXPECT_EQ(CreateServer(name), INVALID_HANDLE_VALUE);  // still taken
  OVERLAPPED second_accept {};
  EXPECT_FALSE(ConnectNamedPipe(server, &second_accept));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  HANDLE newcomer = OpenWhilePumping(name);
  ASSERT_NE(newcomer, INVALID_HANDLE_VALUE);
  CloseHandle(newcomer);
  CloseHandle(server);
  server = INVALID_HANDLE_VALUE;
  // Once the last instance is closed, its socket file is gone.
  EXPECT_FALSE(std::filesystem::exists(SocketPathOf(name)));
}

// A disconnected instance drops its client and keeps the name, but takes nobody until it accepts again.
TEST_F(NamedPipeTest, DisconnectDropsTheClientAndKeepsTheName) {
  ConnectPair();
  ASSERT_TRUE(DisconnectNamedPipe(server));
  char buffer[4];
  OVERLAPPED read {};
  EXPECT_FALSE(ReadFile(client, buffer, sizeof(buffer), nullptr, &read));
  // The client's read may fail at once or go pending; either way it ends with ERROR_BROKEN_PIPE.
  if (GetLastError() == ERROR_IO_PENDING) {
    Packet packet = Next();
    EXPECT_EQ(packet.error, ERROR_BROKEN_PIPE);
  } else {
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  }
  // The disconnected instance still holds the name.
  EXPECT_EQ(CreateServer(name), INVALID_HANDLE_VALUE);
  // No instance is waiting in an accept, so the open is answered busy.
  HANDLE refused = OpenWhilePumping(name);
  EXPECT_EQ(refused, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  OVERLAPPED again {};
  EXPECT_FALSE(ConnectNamedPipe(server, &again));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // After a new ConnectNamedPipe, the same instance takes a client again.
  HANDLE taken = OpenWhilePumping(name);
  EXPECT_NE(taken, INVALID_HANDLE_VALUE);
  CloseHandle(taken);
}

TEST_F(NamedPipeTest, SecondClientIsBusyAtOnceAndTheFirstIsUntouched) {
  ConnectPair();
  auto start = std::chrono::steady_clock::now();
  HANDLE second = OpenWhilePumping(name);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  // The busy answer must come well inside the 5000 ms timeout given at creation, not after a long
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  OVERLAPPED write {};
  // The connected client is unaffected and can still write.
  EXPECT_TRUE(WriteFile(client, "ok", 2, nullptr, &write));
}

TEST_F(NamedPipeTest, ClientBeforeTheAcceptIsTakenAndTheAcceptSaysConnected) {
  // A bare socket connect: the client waits in the queue, not yet answered.
  int raw = RawConnect(name);
  // The raw client is already queued on the listening socket before the accept is called.
  ASSERT_GE(raw, 0);

  // With a client already waiting, the accept returns FALSE with ERROR_PIPE_CONNECTED rather than
  // going pending.
  EXPECT_FALSE(ConnectNamedPipe(server, &accept));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  char status = 0;
  // No pipe layer reads on the raw side, so the test receives the server's one-byte answer itself
  // and expects 'A'.
  EXPECT_EQ(recv(raw, &status, 1, 0), 1);
  EXPECT_EQ(status, 'A');
  ULONG pid = 0;
  EXPECT_TRUE(GetNamedPipeClientProcessId(server, &pid));
  // Both ends are in this test process, so the client's process id is the test's own.
  EXPECT_EQ(pid, static_cast<ULONG>(getpid()));
  // The value starts nonzero, so a call that writes nothing does not look like a match when the
  // tests run as uid 0.
  ULONG uid = 1;
  EXPECT_TRUE(winport::GetNamedPipePeerUserId(server, &uid));
  EXPECT_EQ(uid, static_cast<ULONG>(geteuid()));

  // A client that already left before the accept: the pipe has no data left to give.
  close(raw);
  // The 20 ms pause lets the server side see the close before the next accept.
  usleep(20000);
  EXPECT_FALSE(ConnectNamedPipe(server, &accept));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
}

struct CreateCase {
  const char* what;
  std::u16string path;
  DWORD max_instances;
  DWORD error;
};

TEST(NamedPipeCreateTest, CreationErrors) {
  std::string taken = UniqueSocketName("taken");
  HANDLE first = CreateServer(taken);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  const CreateCase cases[] = {
    { "name in use", PathOf(taken), 1, ERROR_ACCESS_DENIED },
    { "not a pipe path", u"C:\\temp\\x", 1, ERROR_INVALID_NAME },
    { "longer than a pipe path", PathOf(std::string(248, 'n')), 1, ERROR_INVALID_NAME },
    { "no instance", PathOf(UniqueSocketName("none")), 0, ERROR_INVALID_PARAMETER },
    { "more instances than a pipe has", PathOf(UniqueSocketName("many")), 256, ERROR_INVALID_PARAMETER },
  };
  for (const CreateCase& c : cases) {
    HANDLE pipe = CreateNamedPipeW(c.path.c_str(), kServerOpenMode, 0, c.max_instances, 4096, 4096, 5000, nullptr);
    EXPECT_EQ(pipe, INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Without the first-instance flag, a further instance beyond the limit is busy.
  HANDLE second = CreateNamedPipeW(PathOf(taken).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, 0, 1, 4096, 4096,
                                   5000, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  // Closing gives the name back.
  ASSERT_TRUE(CloseHandle(first));
  // After the first instance closes, the first-instance creation succeeds again.
  HANDLE again = CreateServer(taken);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// Every name up to the pipe-path limit works: one that does not fit a socket address in the folder,
// or is no plain file name, is stored under the SHA-1 of the name.
TEST(NamedPipeCreateTest, EveryNameUpToThePipePathLimitWorks) {
  ks_testing::TempHome home;
  // The test expects the sockets in vpipc under the runtime folder that TempHome provides.
  const std::string folder = home.runtimeDir().string() + "/vpipc/";
  // 247 + 9 = 256 units, exactly the pipe-path limit; the name is far too long for a socket
  // address, so it is hashed.
  const std::string longest = std::string(247, 'm');
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
    { "plain.name", "plain.name" },
    { longest, "h-" + winport::Sha1Hex(longest.data(), longest.size()) },
    { "a/b", "h-" + winport::Sha1Hex("a/b", 3) },
    { "..", "h-" + winport::Sha1Hex("..", 2) },
    { "h-taken", "h-" + winport::Sha1Hex("h-taken", 7) },
  };
  for (const Case& c : cases) {
    // The mapping is checked first; the server must then create exactly that file.
    EXPECT_EQ(SocketPathOf(c.name), folder + c.file) << c.name;
    HANDLE server = CreateServer(c.name);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_TRUE(std::filesystem::exists(folder + c.file)) << c.name;
    int raw = RawConnect(c.name);
    EXPECT_GE(raw, 0) << c.name;
    if (raw >= 0) close(raw);
    CloseHandle(server);
    // Closing the only instance removes the file.
    EXPECT_FALSE(std::filesystem::exists(folder + c.file)) << c.name;
  }
}

// A socket address holds a path of 107 bytes. In a pipe folder of the longest length the short form
// of a name just fits, so every name has its socket; one byte longer, a name that needs the short
// form has none, and the error says the name is the trouble.
TEST(NamedPipeCreateTest, ThePipeFolderLimitIsWhereTheShortFormStopsFitting) {
  ks_testing::TempHome home;
  const std::string longest = std::string(247, 'm');
  const std::string base = home.runtimeDir().string() + "/";
  const std::size_t vpipc = std::strlen("/vpipc");
  for (std::size_t length : { winport::kMaxPipeFolderLength, winport::kMaxPipeFolderLength + 1 }) {
    // The padding makes runtime + "/vpipc" exactly `length` bytes: base.size() + (length - 6 -
    // base.size()) + 6.
    const std::string runtime = base + std::string(length - vpipc - base.size(), 'f');
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    home.setEnv("XDG_RUNTIME_DIR", runtime);
    // The padded folder is accepted because it was made with mode 0700.
    ASSERT_EQ(winport::PipeFolder(), runtime + "/vpipc");
    ASSERT_EQ(winport::PipeFolder().size(), length);

    const std::string plain = UniqueSocketName("limit");
    // A short plain name fits at both folder lengths.
    HANDLE short_name = CreateServer(plain);
    EXPECT_NE(short_name, INVALID_HANDLE_VALUE) << length;
    CloseHandle(short_name);

    HANDLE server = CreateServer(longest);
    if (length <= winport::kMaxPipeFolderLength) {
      ASSERT_NE(server, INVALID_HANDLE_VALUE) << length;
      // 64 + 1 + 2 + 40 = 107, the longest path a socket address holds.
      EXPECT_EQ(SocketPathOf(longest).size(), 107u);
      int raw = RawConnect(longest);
      EXPECT_GE(raw, 0);
      if (raw >= 0) close(raw);
      CloseHandle(server);
    } else {
      // One byte longer, the short form needs 108 bytes, so creation fails with
      // ERROR_INVALID_NAME.
      EXPECT_EQ(server, INVALID_HANDLE_VALUE) << length;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << length;
      // The client computes the same path, so its open fails with the same error.
      EXPECT_EQ(OpenClient(longest), INVALID_HANDLE_VALUE) << length;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << length;
    }
  }
}

// $XDG_RUNTIME_DIR/vpipc/ when that folder is the user's own and closed to others, else
// /tmp/vpipc-<uid>/; a pipe folder of another user or open to others is never used.
TEST(NamedPipeCreateTest, SocketsLiveInAFolderPrivateToTheUser) {
  ks_testing::TempHome home;
  const std::string runtime = home.runtimeDir().string();
  const std::string name = UniqueSocketName("folder");
  // The file keeps the plain name inside the runtime folder's vpipc.
  EXPECT_EQ(SocketPathOf(name), runtime + "/vpipc/" + name);
  struct stat info {};
  ASSERT_EQ(stat((runtime + "/vpipc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A runtime folder of mode 0755 is not private, so the pipes move to the /tmp folder.
  chmod(runtime.c_str(), 0755);
  EXPECT_EQ(SocketPathOf(name), "/tmp/vpipc-" + std::to_string(geteuid()) + "/" + name);
  // The mode is restored so the refusal cases below use the runtime folder again.
  chmod(runtime.c_str(), 0700);

  struct Refused {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  const Refused refused[] = {
    { "open to others", [](const std::string& folder) { chmod(folder.c_str(), 0733); } },
    { "of another user", [](const std::string& folder) { ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0); } },
  };
  for (const Refused& r : refused) {
    // Each case starts from a freshly made vpipc folder.
    std::filesystem::remove_all(runtime + "/vpipc");
    ASSERT_EQ(mkdir((runtime + "/vpipc").c_str(), 0700), 0);
    r.spoil(runtime + "/vpipc");
    EXPECT_EQ(CreateServer(name), INVALID_HANDLE_VALUE) << r.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << r.what;
    EXPECT_EQ(OpenClient(name), INVALID_HANDLE_VALUE) << r.what;
    // A refused folder receives no socket file.
    EXPECT_TRUE(std::filesystem::is_empty(runtime + "/vpipc")) << r.what;
  }
}

// A socket file whose connect is refused was left by a server that is gone: it is replaced. One that
// someone listens on is left alone, and its listener keeps its connections.
TEST(NamedPipeCreateTest, AStaleSocketFileIsReplacedALiveOneIsNot) {
  ks_testing::TempHome home;
  const std::string name = UniqueSocketName("stale");
  const sockaddr_un address = AddressOf(SocketPathOf(name));
  int stale = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Bound but never listening, then closed: the file stays, and a connect to it is refused, which
  // marks it stale.
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  close(stale);
  HANDLE server = CreateServer(name);
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  CloseHandle(server);

  int live = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(live, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // A socket that listens outside the pipe layer counts as a live holder.
  ASSERT_EQ(listen(live, 4), 0);
  EXPECT_EQ(CreateServer(name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The raw connect still reaches the outside listener, showing its file was not removed.
  int client = RawConnect(name);
  EXPECT_GE(client, 0);
  if (client >= 0) close(client);
  close(live);
}

TEST(NamedPipeCreateTest, OpeningAMissingPipeIsFileNotFound) {
  HANDLE pipe = OpenClient(UniqueSocketName("missing"));
  EXPECT_EQ(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(NamedPipeCreateTest, EverySocketIsCloseOnExec) {
  std::string name = UniqueSocketName("cloexec");
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  HANDLE server = CreateServer(name);
  // The server is associated with the port before the accept, so the accept can complete there.
  CreateIoCompletionPort(server, port, 1, 1);
  OVERLAPPED accept {};
  ConnectNamedPipe(server, &accept);
  auto opened = std::async(std::launch::async, [&name] { return OpenClient(name); });
  while (opened.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
    // Pumping the port lets the server answer while the open waits on its own thread.
    GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 10);
  }
  HANDLE client = opened.get();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);

  int sockets = 0;
  // The directory lists this process's open descriptors; each entry is a link to what the
  // descriptor refers to.
  DIR* fds = opendir("/proc/self/fd");
  while (dirent* entry = readdir(fds)) {
    int fd = atoi(entry->d_name);
    char target[256] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // Entries "." and ".." are not links, so readlink fails and they are skipped.
    if (readlink(link.c_str(), target, sizeof(target) - 1) <= 0) continue;
    // Anonymous-inode files are counted as well as sockets, so descriptors the port may hold are
    // also checked for close-on-exec.
    if (std::strncmp(target, "socket:", 7) != 0 && std::strncmp(target, "anon_inode:", 11) != 0) continue;
    ++sockets;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
  }
  closedir(fds);
  EXPECT_GE(sockets, 3);  // listening, accepted and client sockets at least
  CloseHandle(client);
  CloseHandle(server);
  CloseHandle(port);
}

}  // namespace
