// Both ends of real channels: this process and a peer program started for each test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "ipc/Channel.h"
#include "kernel/TextConversion.h"
#include "pipe/PipeApi.h"
#include "support/ChannelHarness.h"
#include "support/PeerProtocol.h"
#include "support/PendingConnections.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "vpbase/LogCapture.h"

namespace {

using IPC::Channel;
using linkcore_testing::ChannelHarness;
using linkcore_testing::MakeMessage;
using ks_testing::ChildProcess;
using linkcore_testing::UniqueName;

// The same ten-second deadline as milliseconds for the harness and as a duration for ChildProcess
// waits.
constexpr int kWaitMs = 10000;
constexpr std::chrono::milliseconds kWait { kWaitMs };
// For the bulk transfers, which take a loaded machine (or a sanitizer) a minute: the deadline is
// there to end a test that hangs.
constexpr int kBulkWaitMs = 240000;

// The peer runs in the modes "client", "server", "raw", "foreign-client" and "foreign-server", as
// the tests below use it.
std::string PeerProgram() { return (ks_testing::BinDir() / "linkcore_channel_peer").string(); }

// The same plain-name-to-pipe-path mapping that ChannelIdTest checks.
std::string PipePath(const std::string& plain_name) { return "\\\\.\\pipe\\vpipc." + plain_name; }

// The raw peer takes the bytes it writes as hex, so whole messages are handed over in that form.
std::string Hex(const IPC::Message& message) { return linkcore_testing::ToHex(message.data(), message.size()); }

// A hello carries its fields as ints after the header: Hello({ pid }) is 20 bytes and Hello({ pid,
// secret }) is 24.
IPC::Message Hello(std::vector<int> fields) {
  IPC::Message hello(IPC::kRoutingIdNone, IPC::kHelloMessageType, IPC::Message::kPriorityNormal);
  for (int field : fields) hello.WriteInt(field);
  return hello;
}

// Members are destroyed in reverse order, so the harness closes before the log capture, the I/O
// thread and the temporary home go.
class ChannelProcessTest : public ::testing::Test {
 protected:
  ks_testing::TempHome home;
  linkcore_testing::IoThreadScope io_thread;
  logging::LogCapture log;
  ChannelHarness channel;
};

// The channel is the server and the peer a client. Each end reports the other's real process id,
// and no mismatch warning appears.
TEST_F(ChannelProcessTest, HellosCarryTheRealProcessIdsBothWays) {
  std::string name = UniqueName("hello");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "client", name });

  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  EXPECT_EQ(channel.connected_pid(), peer.pid());
  auto line = peer.waitForLine("connected ", kWait);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "connected " + std::to_string(getpid()));
  EXPECT_EQ(log.Count("says it is process"), 0);
}

// The three messages are sent before the peer even starts; the peer echoes them, and they must
// come back first and in order.
TEST_F(ChannelProcessTest, MessagesQueuedBeforeTheClientArriveFollowTheHelloInOrder) {
  std::string name = UniqueName("queued");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  for (int i = 0; i < 3; ++i) channel.Send(MakeMessage(linkcore_testing::kEchoType, "message " + std::to_string(i)));
  ChildProcess peer(PeerProgram(), { "client", name });

  ASSERT_TRUE(channel.WaitForMessages(3, kWaitMs));
  auto messages = channel.messages();
  for (int i = 0; i < 3; ++i) {
    base::PickleIterator reader(messages[i]);
    std::string text;
    ASSERT_TRUE(reader.ReadString(&text));
    EXPECT_EQ(text, "message " + std::to_string(i));
  }
}

// Create and Connect are separate here. The test waits until the peer's open is queued on the
// socket, so Connect finds a client already waiting.
TEST_F(ChannelProcessTest, ClientThatConnectedBeforeConnectGetsTheHelloAtOnce) {
  std::string name = UniqueName("early");
  channel.Create(name, Channel::kServerMode);
  ChildProcess peer(PeerProgram(), { "client", name });
  ASSERT_TRUE(peer.waitForLine("opening", kWait));
  // The peer's open waits in the socket's queue for the status byte that Connect gives.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return linkcore_testing::PendingConnections("vpipc." + name) == 1; }));
  ASSERT_TRUE(channel.Connect());

  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  ASSERT_TRUE(peer.waitForLine("connected ", kWait));
  channel.Send(MakeMessage(linkcore_testing::kEchoType, "ping"));
  ASSERT_TRUE(channel.WaitForMessages(1, kWaitMs));
}

// 64 MiB each way; 16 MiB under ThreadSanitizer, which takes minutes over 64.
TEST_F(ChannelProcessTest, BigMessagesCrossIntactBothWays) {
#if defined(__SANITIZE_THREAD__)
  // 16 << 20 is 16 MiB and 64 << 20 is 64 MiB; both fit the int casts below.
  constexpr std::size_t size = 16u << 20;
#else
  constexpr std::size_t size = 64u << 20;
#endif
  std::string name = UniqueName("big");
  ChildProcess peer(PeerProgram(), { "server", name });
  ASSERT_TRUE(peer.waitForLine("ready", kWait));
  ASSERT_TRUE(channel.Open(name, Channel::kClientMode));

  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = linkcore_testing::PatternByte(i);
  // The peer answers this with the byte count it received and an 8-byte checksum, read back below
  // as messages[0].
  auto* outgoing = new IPC::Message(IPC::kRoutingIdControl, linkcore_testing::kChecksumType, IPC::Message::kPriorityNormal);
  outgoing->WriteBytes(data.data(), static_cast<int>(size));
  channel.Send(outgoing);
  // Asks the peer to send a message of the same size back, which arrives second.
  auto* request = new IPC::Message(IPC::kRoutingIdControl, linkcore_testing::kSendBigType, IPC::Message::kPriorityNormal);
  request->WriteInt(static_cast<int>(size));
  channel.Send(request);

  ASSERT_TRUE(channel.WaitForMessages(2, kBulkWaitMs));
  auto messages = channel.messages();
  base::PickleIterator checksum_reader(messages[0]);
  std::uint32_t received_size = 0;
  const char* sum_bytes = nullptr;
  ASSERT_TRUE(checksum_reader.ReadUInt32(&received_size));
  ASSERT_TRUE(checksum_reader.ReadBytes(&sum_bytes, 8));
  std::uint64_t sum;
  std::memcpy(&sum, sum_bytes, 8);
  EXPECT_EQ(received_size, size);
  EXPECT_EQ(sum, linkcore_testing::Checksum(data.data(), size));

  ASSERT_EQ(messages[1].Type(), linkcore_testing::kBigType);
  base::PickleIterator big_reader(messages[1]);
  const char* big = nullptr;
  int big_size = 0;
  ASSERT_TRUE(big_reader.ReadData(&big, &big_size));
  ASSERT_EQ(static_cast<std::size_t>(big_size), size);
  EXPECT_EQ(std::memcmp(big, data.data(), size), 0);
  EXPECT_EQ(channel.error_count(), 0);
}

// A burst far larger than the socket holds: writes wait for room, and the small messages waiting
// meanwhile leave together, around larger ones that leave alone. Every message comes back whole and
// in order.
TEST_F(ChannelProcessTest, ABurstOfSmallAndLargeMessagesComesBackWholeAndInOrder) {
  std::string name = UniqueName("burst");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "client", name });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  constexpr int kCount = 3000;
  std::vector<std::string> sent;
  for (int i = 0; i < kCount; ++i) {
    // Every 500th message starting at index 250 is 102403 bytes; the rest run from 1 to 777 bytes,
    // so i = 251 gives 252 bytes.
    const std::size_t size = i % 500 == 250 ? 100 * 1024 + 3 : 1 + i % 777;
    std::string text(size, static_cast<char>('a' + i % 26));
    // Each text starts with its index, cut to fit: i = 777 has size 1, so its text is just "7".
    text.replace(0, std::min(size, std::to_string(i).size()), std::to_string(i).substr(0, size));
    sent.push_back(text);
    channel.Send(MakeMessage(linkcore_testing::kEchoType, text));
  }
  ASSERT_TRUE(channel.WaitForMessages(kCount, kBulkWaitMs));
  auto messages = channel.messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    base::PickleIterator reader(messages[i]);
    std::string text;
    ASSERT_TRUE(reader.ReadString(&text)) << i;
    ASSERT_EQ(text, sent[i]) << i;
  }
  EXPECT_EQ(channel.error_count(), 0);
}

// Queued messages wait for the next Send and then leave with it, in order, small and large alike.
TEST_F(ChannelProcessTest, QueuedMessagesLeaveWithTheNextSendInOrder) {
  std::string name = UniqueName("queued");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "client", name });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  const std::vector<std::string> texts = { "first", std::string(100 * 1024 + 3, 'b'), "third", std::string(3000, 'd') };
  channel.RunOnIoThread([&](Channel* open) {
    // Queued on the I/O thread without sending, so the first three messages stay inside the
    // channel.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_TRUE(open->Queue(MakeMessage(linkcore_testing::kEchoType, texts[i])));
  });
  // Nothing has left yet, so nothing comes back.
  EXPECT_FALSE(channel.WaitForMessages(1, 100));
  // The last message is sent normally, and the three queued before it must arrive first.
  channel.Send(MakeMessage(linkcore_testing::kEchoType, texts.back()));
  ASSERT_TRUE(channel.WaitForMessages(texts.size(), kWaitMs));
  auto messages = channel.messages();
  ASSERT_EQ(messages.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    base::PickleIterator reader(messages[i]);
    std::string text;
    ASSERT_TRUE(reader.ReadString(&text)) << i;
    EXPECT_EQ(text, texts[i]) << i;
  }
  EXPECT_EQ(channel.error_count(), 0);
}

// FILE_FLAG_FIRST_PIPE_INSTANCE fails while any instance of the name exists; on success the probe
// closes its instance at once, so the name is free again.
bool NameIsFree(const std::string& name) {
  std::u16string path = winport::Utf8ToUtf16(PipePath(name));
  HANDLE again = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, 0, 1, 4096, 4096, 5000, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  CloseHandle(again);
  return true;
}

// A failed server end keeps its pipe instance, so that its owner can make the next one before the
// name lapses; closing the channel gives the name back.
TEST_F(ChannelProcessTest, KillingThePeerGivesExactlyOneErrorAndTheNameStaysTakenUntilClosed) {
  std::string name = UniqueName("kill");
  bool name_free_at_error = true;
  // Runs when the error is reported, recording whether the name was free at that moment.
  channel.on_error = [&] { name_free_at_error = NameIsFree(name); };
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "client", name });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));

  peer.kill();
  ASSERT_TRUE(peer.wait(kWait));
  ASSERT_TRUE(channel.WaitForError(kWaitMs));
  // Gives a second, unwanted error report time to arrive before the count is checked.
  usleep(300 * 1000);
  EXPECT_EQ(channel.error_count(), 1);
  EXPECT_FALSE(name_free_at_error);
  // Closed on the I/O thread, after which the name must be free again.
  channel.RunOnIoThread([](Channel* server) { server->Close(); });
  EXPECT_TRUE(NameIsFree(name));
}

TEST_F(ChannelProcessTest, NameOfAKilledServerCanBeTakenAgain) {
  std::string name = UniqueName("owner");
  {
    // Scoped so the killed peer is gone before this process opens the same name.
    ChildProcess peer(PeerProgram(), { "server", name });
    ASSERT_TRUE(peer.waitForLine("ready", kWait));
    peer.kill();
    ASSERT_TRUE(peer.wait(kWait));
  }
  EXPECT_TRUE(channel.Open(name, Channel::kServerMode));
}

TEST_F(ChannelProcessTest, SecondServerOnATakenNameFailsAndLogsTheWarning) {
  std::string name = UniqueName("taken");
  ChildProcess peer(PeerProgram(), { "server", name });
  ASSERT_TRUE(peer.waitForLine("ready", kWait));

  EXPECT_FALSE(channel.Open(name, Channel::kServerMode));
  // Exactly one warning, naming the pipe path and error 5.
  EXPECT_EQ(log.Count("Unable to create pipe \"" + PipePath(name) + "\" in server mode. Error :5", logging::LOG_WARNING), 1);
}

TEST_F(ChannelProcessTest, SecondClientWhileOneIsConnectedIsBusy) {
  std::string name = UniqueName("busy");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess first(PeerProgram(), { "client", name });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));

  // A raw open with nothing to write, while the first client holds the pipe.
  ChildProcess second(PeerProgram(), { "raw", PipePath(name), "" });
  auto line = second.waitForLine("open ", kWait);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "open 231");  // ERROR_PIPE_BUSY, at once
  // The first client is untouched.
  channel.Send(MakeMessage(linkcore_testing::kEchoType, "still here"));
  EXPECT_TRUE(channel.WaitForMessages(1, kWaitMs));
  EXPECT_EQ(channel.error_count(), 0);
}

TEST_F(ChannelProcessTest, ClientBeforeItsServerFailsToConnectAndLogs) {
  std::string name = UniqueName("noserver");
  // With no server on the name the open fails and logs error 2 once.
  EXPECT_FALSE(channel.Open(name, Channel::kClientMode));
  EXPECT_EQ(log.Count("Unable to create pipe \"" + PipePath(name) + "\" in client mode. Error :2", logging::LOG_WARNING), 1);
}

// A pipe folder too long for a socket path fails every pipe; the log names the folder, its length
// and the limit, on both ends.
TEST_F(ChannelProcessTest, APipeFolderTooLongForASocketPathIsNamedInTheLog) {
  // 80 characters under the temporary home, plus "/vpipc", push the pipe folder past the 64 bytes
  // the log message names as the limit.
  const std::string runtime = home.path().string() + "/" + std::string(80, 'r');
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  home.setEnv("XDG_RUNTIME_DIR", runtime);
  const std::string folder = runtime + "/vpipc";
  const std::string too_long = "The pipe folder \"" + folder + "\" is too long for a pipe's socket path: " +
                               std::to_string(folder.size()) + " bytes, at most 64 fit.";
  for (Channel::Mode mode : { Channel::kServerMode, Channel::kClientMode }) {
    const char* mode_name = mode == Channel::kServerMode ? "server" : "client";
    const std::string name = UniqueName("longfolder");
    // Each mode gets a fresh name and an empty log, so each count covers that end alone.
    log.Clear();
    ChannelHarness end;
    EXPECT_FALSE(end.Open(name, mode)) << mode_name;
    EXPECT_EQ(log.Count("Unable to create pipe \"" + PipePath(name) + "\" in " + mode_name + " mode. Error :123",
                        logging::LOG_WARNING), 1) << mode_name;
    EXPECT_EQ(log.Count(too_long, logging::LOG_WARNING), 1) << mode_name;
  }
}

TEST_F(ChannelProcessTest, InvalidChannelIdFailsTheConnectWithoutLoggingTheId) {
  // A zero secret, an out-of-range secret and a backslash at index 0, each opened in both modes.
  for (const std::string& id : { std::string("name\\0"), std::string("name\\99999999999"), std::string("\\1234") }) {
    ChannelHarness invalid;
    EXPECT_FALSE(invalid.Open(id, Channel::kClientMode)) << id;
    EXPECT_FALSE(invalid.Open(id, Channel::kServerMode)) << id;
  }
  EXPECT_EQ(log.Count("Unable to create pipe for an invalid channel id in client mode.", logging::LOG_WARNING), 3);
  EXPECT_EQ(log.Count("Unable to create pipe for an invalid channel id in server mode.", logging::LOG_WARNING), 3);
  // The ids must not reach the log; "1234" appears only in the third id.
  EXPECT_EQ(log.Count("1234"), 0);
}

TEST_F(ChannelProcessTest, ValidatingServerAcceptsOnlyTheRightSecretFirst) {
  struct Case {
    const char* what;
    std::function<std::string(int secret)> bytes;
    bool connects;
  };
  const Case cases[] = {
    { "right secret", [](int secret) { return Hex(Hello({ 4321, secret })); }, true },
    { "wrong secret", [](int secret) { return Hex(Hello({ 4321, secret + 1 })); }, false },
    { "missing secret", [](int) { return Hex(Hello({ 4321 })); }, false },
    { "other message first", [](int secret) {
        IPC::Message other(IPC::kRoutingIdControl, 5, IPC::Message::kPriorityNormal);
        return Hex(other) + Hex(Hello({ 4321, secret }));
      }, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelHarness server;
    std::string id = Channel::NewSecretChannelId("");
    // The secret is the decimal text after the backslash, and the plain name drops the one
    // character before the backslash.
    int secret = std::stoi(id.substr(id.find('\\') + 1));
    std::string plain = id.substr(0, id.find('\\') - 1);
    ASSERT_TRUE(server.Open(id, Channel::kServerMode));
    ChildProcess peer(PeerProgram(), { "raw", PipePath(plain), c.bytes(secret) });
    // "open 0" from the peer means its open succeeded, so each outcome below is the server's own
    // choice.
    ASSERT_EQ(peer.waitForLine("open ", kWait).value_or(""), "open 0");
    if (c.connects) {
      ASSERT_TRUE(server.WaitConnected(kWaitMs));
      // On success the server reports the pid the hello claims, 4321, not the peer's real one.
      EXPECT_EQ(server.connected_pid(), 4321);
    } else {
      ASSERT_TRUE(server.WaitForError(kWaitMs));
      EXPECT_EQ(server.connected_count(), 0);
      // Closed: the peer sees the end of the pipe.
      EXPECT_TRUE(peer.waitForLine("closed ", kWait));
    }
  }
}

// Two wrong hellos in one write: the first refusal ends the dispatch, so the error comes once and a
// listener may free the channel when it hears of it.
TEST_F(ChannelProcessTest, ARefusedHelloEndsTheDispatchEvenWhenTheListenerFreesTheChannel) {
  std::string id = Channel::NewSecretChannelId("");
  int secret = std::stoi(id.substr(id.find('\\') + 1));
  std::string plain = id.substr(0, id.find('\\') - 1);
  ASSERT_TRUE(channel.Open(id, Channel::kServerMode));
  // The listener destroys the channel from inside its error callback; the test checks that nothing
  // runs on it afterwards.
  channel.on_error = [this] { channel.DestroyOnIoThread(); };
  const std::string wrong = Hex(Hello({ 4321, secret + 1 }));
  // Three 24-byte hellos, each with a secret one too high, written at once.
  ChildProcess peer(PeerProgram(), { "raw", PipePath(plain), wrong + wrong + wrong });
  ASSERT_TRUE(channel.WaitForError(kWaitMs));
  EXPECT_TRUE(peer.waitForLine("closed ", kWait));
  EXPECT_EQ(channel.error_count(), 1);
  EXPECT_EQ(channel.connected_count(), 0);
}

TEST_F(ChannelProcessTest, SecretChannelClientSendsItsSecretAndServerOnlyItsPid) {
  std::string id = Channel::NewSecretChannelId("");
  ChildProcess peer(PeerProgram(), { "server", id });
  ASSERT_TRUE(peer.waitForLine("ready", kWait));
  // The peer serves the secret id, and this process connects as a client with it.
  ASSERT_TRUE(channel.Open(id, Channel::kClientMode));
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  EXPECT_EQ(channel.connected_pid(), peer.pid());
  EXPECT_EQ(peer.waitForLine("connected ", kWait).value_or(""), "connected " + std::to_string(getpid()));
}

TEST_F(ChannelProcessTest, HelloPidIsReportedButAMismatchWithTheKernelsIsLogged) {
  std::string name = UniqueName("liar");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  // The hello claims pid 1; that claim is reported as is, and a warning names the real pid.
  ChildProcess peer(PeerProgram(), { "raw", PipePath(name), Hex(Hello({ 1 })) });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  EXPECT_EQ(channel.connected_pid(), 1);
  EXPECT_EQ(log.Count("says it is process 1 but is process " + std::to_string(peer.pid()), logging::LOG_WARNING), 1);
}

TEST_F(ChannelProcessTest, HelloTooShortForAPidReportsMinusOne) {
  std::string name = UniqueName("short");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  // A hello with no fields at all still connects.
  ChildProcess peer(PeerProgram(), { "raw", PipePath(name), Hex(Hello({})) });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));
  EXPECT_EQ(channel.connected_pid(), -1);
}

TEST_F(ChannelProcessTest, OversizedMessageHeaderClosesTheChannel) {
  std::string name = UniqueName("huge");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  // A 16-byte header whose first four bytes claim a 200 MiB payload, sent after a valid hello.
  std::string header(16, '\0');
  std::uint32_t payload = 200u << 20;
  std::memcpy(&header[0], &payload, 4);
  ChildProcess peer(PeerProgram(), { "raw", PipePath(name), Hex(Hello({ 77 })) + linkcore_testing::ToHex(header.data(), 16) });
  ASSERT_TRUE(channel.WaitForError(kWaitMs));
  EXPECT_EQ(log.Count("IPC message is too big", logging::LOG_ERROR), 1);
  EXPECT_TRUE(peer.waitForLine("closed ", kWait));
}

TEST_F(ChannelProcessTest, FailedWriteStopsTheChannelBeforeReportingAndKeepsTheName) {
  std::string name = UniqueName("writefail");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "client", name });
  ASSERT_TRUE(channel.WaitConnected(kWaitMs));

  bool sent = true;
  bool open_after = true;
  bool name_free = true;
  // All in one task on the I/O thread: the pending read cannot report the peer's end first.
  channel.RunOnIoThread([&](Channel* server) {
    peer.kill();
    peer.wait(kWait);
    // The peer is dead, so this write fails inside the same task.
    sent = server->Send(MakeMessage(linkcore_testing::kEchoType, "into the void"));
    open_after = server->IsOpen();
    name_free = NameIsFree(name);
  });
  EXPECT_FALSE(sent);
  EXPECT_FALSE(open_after);
  EXPECT_FALSE(name_free);
  // Error 232 is logged exactly once.
  EXPECT_EQ(log.Count("pipe error: 232", logging::LOG_ERROR), 1);
}

// The bytes a raw pipe server reads from a peer client: its hello and whatever follows.
std::string ReadFromPeerClient(const std::string& plain_name, const std::string& channel_id, ChildProcess** peer_out,
                               std::unique_ptr<ChildProcess>* holder) {
  // Plays the server by hand through the pipe API, so the test sees exactly the bytes a peer
  // client writes. It uses one completion port, an overlapped accept and one read in flight at a
  // time. The child goes into holder so it outlives this function, and peer_out gives the caller
  // its pid.
  std::u16string path = winport::Utf8ToUtf16(PipePath(plain_name));
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  HANDLE server = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   0, 1, 4096, 4096, 5000, nullptr);
  CreateIoCompletionPort(server, port, 1, 1);
  OVERLAPPED accept {}, read {};
  ConnectNamedPipe(server, &accept);
  *holder = std::make_unique<ChildProcess>(PeerProgram(), std::vector<std::string> { "client", channel_id });
  *peer_out = holder->get();
  std::string received;
  char buffer[256];
  bool reading = false;
  bool connected = false;
  // Stops after 1000 rounds of at most 20 ms each, or once 24 bytes (a header plus pid and secret)
  // have arrived.
  for (int round = 0; round < 1000 && received.size() < 16 + 8; ++round) {
    if (connected && !reading) {
      BOOL ok = ReadFile(server, buffer, sizeof(buffer), nullptr, &read);
      if (!ok && GetLastError() != ERROR_IO_PENDING) break;
      reading = true;
    }
    DWORD bytes = 0;
    ULONG_PTR key;
    OVERLAPPED* overlapped = nullptr;
    BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 20);
    // The accept's completion says whether a client connected; reading starts only after it.
    if (overlapped == &accept) connected = ok;
    if (overlapped == &read) {
      // A finished read allows the next one to be issued at the top of the loop.
      reading = false;
      if (!ok) break;
      received.append(buffer, bytes);
      // A hello without a secret is complete at 20 bytes; wait a little for more to be sure.
      if (received.size() == 20) round = std::max(round, 990);
    }
  }
  CloseHandle(server);
  CloseHandle(port);
  return received;
}

// Takes the payload size from the first four bytes and keeps only the header plus that payload.
// For example, 24 bytes with a payload of 8 stay 24; fewer than four bytes give a payload of 0.
IPC::Message ReceivedHello(const std::string& bytes) {
  std::uint32_t payload = 0;
  if (bytes.size() >= 4) std::memcpy(&payload, bytes.data(), 4);
  return IPC::Message(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 16 + payload)));
}

TEST_F(ChannelProcessTest, ClientOfASecretChannelSendsPidAndSecretAndAPlainClientThePidOnly) {
  struct Case {
    std::string id;
    std::string plain_name;
    std::vector<int> expected_after_pid;
  };
  std::string secret_id = Channel::NewSecretChannelId("");
  int secret = std::stoi(secret_id.substr(secret_id.find('\\') + 1));
  std::string plain = UniqueName("plainhello");
  const Case cases[] = {
    { secret_id, secret_id.substr(0, secret_id.find('\\') - 1), { secret } },
    { plain, plain, {} },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ChildProcess* peer = nullptr;
    std::unique_ptr<ChildProcess> holder;
    std::string bytes = ReadFromPeerClient(c.plain_name, c.id, &peer, &holder);
    IPC::Message hello = ReceivedHello(bytes);
    ASSERT_NE(hello.data(), nullptr) << bytes.size();
    EXPECT_EQ(hello.RoutingId(), IPC::kRoutingIdNone);
    EXPECT_EQ(hello.Type(), IPC::kHelloMessageType);
    // Four bytes for the pid plus four per expected field: 8 for the secret client and 4 for the
    // plain one.
    EXPECT_EQ(hello.payload_size(), 4u * (1 + c.expected_after_pid.size()));
    base::PickleIterator reader(hello);
    int pid = 0;
    ASSERT_TRUE(reader.ReadInt(&pid));
    EXPECT_EQ(pid, peer->pid());
    for (int expected : c.expected_after_pid) {
      int value = 0;
      ASSERT_TRUE(reader.ReadInt(&value));
      EXPECT_EQ(value, expected);
    }
  }
}

TEST_F(ChannelProcessTest, ServerHelloCarriesItsPidOnlyAlsoOnASecretChannel) {
  std::string id = Channel::NewSecretChannelId("");
  ASSERT_TRUE(channel.Open(id, Channel::kServerMode));
  std::string plain = id.substr(0, id.find('\\') - 1);
  // The raw peer answers with a wrong secret, so the validating server closes the pipe; what the
  // peer has read by then is the server's hello, and nothing else.
  ChildProcess peer(PeerProgram(), { "raw", PipePath(plain), Hex(Hello({ 1, 0 })) });
  auto line = peer.waitForLine("closed ", kWait);
  ASSERT_TRUE(line);
  // "closed " is seven characters, so the first space at or after index 7 ends the next field, and
  // the hex that follows is what the peer read.
  std::string hex = line->substr(line->find(' ', 7) + 1);
  // 20 bytes: the header and this process's pid, with no secret.
  std::string expected = linkcore_testing::ToHex(Hello({ static_cast<int>(getpid()) }).data(), 20);
  EXPECT_EQ(hex, expected);
}

TEST_F(ChannelProcessTest, ClosingWithAWriteInFlightLogsOnePipeErrorAndReportsNoError) {
  std::string name = UniqueName("inflight");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  // The "idle" peer opens the pipe and writes nothing.
  ChildProcess peer(PeerProgram(), { "raw", PipePath(name), "idle" });
  ASSERT_EQ(peer.waitForLine("open ", kWait).value_or(""), "open 0");
  // Far more than the socket holds: the write stays in flight.
  channel.Send(MakeMessage(linkcore_testing::kEchoType, std::string(16u << 20, 'w')));
  // An empty task, run after the send has been handed to the I/O thread; the log is cleared only
  // then.
  channel.RunOnIoThread([](Channel*) {});
  log.Clear();

  channel.RunOnIoThread([](Channel* server) { server->Close(); });
  // Closing logs error 995 once for the write in flight, without reporting a channel error.
  EXPECT_EQ(log.Count("pipe error: 995", logging::LOG_ERROR), 1);
  EXPECT_EQ(channel.error_count(), 0);
  // A second close is harmless.
  channel.RunOnIoThread([](Channel* server) { server->Close(); });
  // The count stays at one, so the second close logged no pipe error.
  EXPECT_EQ(log.Count("pipe error", logging::LOG_ERROR), 1);
}

// Another user cannot reach the private pipe folder, so the helper plays one: it is root for the
// file system and nobody for the kernel's record of the socket's peer.
class OtherUserTest : public ChannelProcessTest {
 protected:
  void SetUp() override {
    // Skipped rather than failed when not running as root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  }
  // The socket file behind a pipe name, so the helper can reach the pipe directly.
  static std::string SocketFile(const std::string& name) {
    std::string path;
    EXPECT_TRUE(winport::GetNamedPipeSocketPath(winport::Utf8ToUtf16(PipePath(name)).c_str(), &path));
    return path;
  }
};

TEST_F(OtherUserTest, ServerRefusesAClientOfAnotherUser) {
  std::string name = UniqueName("foreign-client");
  ASSERT_TRUE(channel.Open(name, Channel::kServerMode));
  ChildProcess peer(PeerProgram(), { "foreign-client", SocketFile(name) });
  ASSERT_EQ(peer.waitForLine("open ", kWait).value_or(""), "open A");
  // The server refuses the foreign client after the helper's open has gone through, and logs the
  // peer's user.
  ASSERT_TRUE(channel.WaitForError(kWaitMs));
  EXPECT_EQ(channel.connected_count(), 0);
  EXPECT_EQ(log.Count("its peer runs as user 65534", logging::LOG_WARNING), 1);
}

TEST_F(OtherUserTest, ClientRefusesAServerOfAnotherUser) {
  std::string name = UniqueName("foreign-server");
  ChildProcess peer(PeerProgram(), { "foreign-server", SocketFile(name) });
  ASSERT_TRUE(peer.waitForLine("ready", kWait));
  // The client's open fails outright against a foreign server, logging the same warning.
  EXPECT_FALSE(channel.Open(name, Channel::kClientMode));
  EXPECT_EQ(log.Count("its peer runs as user 65534", logging::LOG_WARNING), 1);
  EXPECT_EQ(channel.connected_count(), 0);
}

}  // namespace
