/*
 * Tests how the channel reader rebuilds framed messages from byte chunks of any size and what it
 * does with refused or oversized input. TestReader hands out queued chunks, records hello payloads
 * apart from other messages, and can refuse one message type or the Nth hello. RecordingListener
 * keeps each delivered message's routing id, type and payload in order. Frames come from
 * serializing a real Message (Frame) or from a bare 16-byte header that declares any payload size
 * (Header). Fixture tests feed bytes through DispatchBytes or ReadAvailable, and two seeded random
 * tests check exact reassembly and input of random bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "ipc/ChannelReader.h"
#include "vpbase/LogCapture.h"

namespace {

// One delivered message, holding its own copy of the payload bytes so checks can run after
// dispatch returns.
struct Received {
  std::int32_t routing;
  std::uint32_t type;
  std::string payload;
};

class RecordingListener : public IPC::Channel::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& message) override {
    received.push_back({ message.RoutingId(), message.Type(), std::string(message.payload(), message.payload_size()) });
    // Every message counts as handled, so any failed dispatch in these tests comes from the reader
    // itself.
    return true;
  }
  std::vector<Received> received;
};

// A reader fed from a list of chunks; hellos are recorded apart.
class TestReader : public IPC::internal::ChannelReader {
 public:
  explicit TestReader(IPC::Channel::Listener* listener) : ChannelReader(listener) {}

  // Consumed from the front by ReadChunk; a chunk longer than the read capacity is served over
  // several reads.
  std::deque<std::string> chunks;
  // Negative means no type is refused; otherwise AcceptsMessage refuses messages of this type.
  int refuse_type = -1;
  int refuse_hellos = 0;  // the hello with this number (from 1) is refused
  std::vector<std::string> hellos;
  using ChannelReader::overflow_capacity;

 protected:
  // An empty queue reports a pending read, which ends a ReadAvailable pass.
  ReadState ReadChunk(char* buffer, int capacity, int* bytes_read) override {
    if (chunks.empty()) return kReadPending;
    std::string& chunk = chunks.front();
    std::size_t take = std::min(chunk.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, chunk.data(), take);
    chunk.erase(0, take);
    if (chunk.empty()) chunks.pop_front();
    *bytes_read = static_cast<int>(take);
    return kReadSucceeded;
  }
  bool AcceptsMessage(const IPC::Message& message) override {
    // The sign check comes first so that -1 is never cast and compared as a huge unsigned type.
    return refuse_type < 0 || message.Type() != static_cast<std::uint32_t>(refuse_type);
  }
  bool OnInputDrained() override { return true; }
  bool OnHelloMessage(const IPC::Message& message) override {
    hellos.emplace_back(message.payload(), message.payload_size());
    // With refuse_hellos = 1 the first hello makes hellos.size() 1, and 1 < 1 is false, so it is
    // refused; 0 accepts every hello.
    return refuse_hellos == 0 || static_cast<int>(hellos.size()) < refuse_hellos;
  }
};

// Serializing through Message gives the exact header layout the reader parses; an empty payload
// writes nothing, leaving a 16-byte frame.
std::string Frame(std::uint32_t type, const std::string& payload, std::int32_t routing = IPC::kRoutingIdControl) {
  IPC::Message message(routing, type, IPC::Message::kPriorityNormal);
  if (!payload.empty()) message.WriteBytes(payload.data(), static_cast<int>(payload.size()));
  return std::string(static_cast<const char*>(message.data()), message.size());
}

// Writes a raw header in host byte order: payload size at offset 0, routing id at 4, type at 8,
// the last four bytes zero. It declares a size without supplying any payload.
std::string Header(std::uint32_t payload_size, std::uint32_t type = 9) {
  std::string header(16, '\0');
  std::memcpy(&header[0], &payload_size, 4);
  std::int32_t routing = IPC::kRoutingIdControl;
  std::memcpy(&header[4], &routing, 4);
  std::memcpy(&header[8], &type, 4);
  return header;
}

class ChannelReaderTest : public ::testing::Test {
 protected:
  // Returns the reader's verdict; false means the stream was refused.
  bool Dispatch(const std::string& bytes) { return reader.DispatchBytes(bytes.data(), bytes.size()); }

  RecordingListener listener;
  // Members are built in declaration order, so the listener exists before the reader takes its
  // address, and the reader is destroyed first.
  TestReader reader { &listener };
};

TEST_F(ChannelReaderTest, TwoMessagesInOneChunkAreDeliveredInOrder) {
  ASSERT_TRUE(Dispatch(Frame(1, "abcd") + Frame(2, "efgh")));
  ASSERT_EQ(listener.received.size(), 2u);
  EXPECT_EQ(listener.received[0].type, 1u);
  EXPECT_EQ(listener.received[0].payload, "abcd");
  EXPECT_EQ(listener.received[1].type, 2u);
}

TEST_F(ChannelReaderTest, MessageSpreadOverThreeChunksIsDeliveredOnceAfterTheLast) {
  // 9984 payload bytes plus the 16-byte header make 10000.
  std::string frame = Frame(5, std::string(10000 - 16, 'x'));
  ASSERT_EQ(frame.size(), 10000u);
  reader.chunks = { frame.substr(0, 4096), frame.substr(4096, 4096), frame.substr(8192) };
  // 4096 + 4096 + 1808 = 10000.
  ASSERT_EQ(reader.chunks.back().size(), 1808u);

  ASSERT_TRUE(Dispatch(reader.chunks[0]));
  ASSERT_TRUE(Dispatch(reader.chunks[1]));
  EXPECT_TRUE(listener.received.empty());
  ASSERT_TRUE(Dispatch(reader.chunks[2]));
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].payload.size(), 10000u - 16);
  // Nothing left over: the next frame is delivered from its own chunk alone.
  ASSERT_TRUE(Dispatch(Frame(6, "")));
  EXPECT_EQ(listener.received.size(), 2u);
}

TEST_F(ChannelReaderTest, HeaderCutInTheMiddleIsCompletedByTheNextChunk) {
  std::string frame = Frame(3, "payload!");
  // Seven bytes are fewer than the 16-byte header, so not even the payload size is known yet.
  ASSERT_TRUE(Dispatch(frame.substr(0, 7)));
  EXPECT_TRUE(listener.received.empty());
  ASSERT_TRUE(Dispatch(frame.substr(7)));
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].payload, "payload!");
}

TEST_F(ChannelReaderTest, EmptyPayloadIsSixteenBytesAndDelivered) {
  std::string frame = Frame(4, "");
  ASSERT_EQ(frame.size(), 16u);
  ASSERT_TRUE(Dispatch(frame));
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].payload, "");
}

TEST_F(ChannelReaderTest, HelloGoesToOnHelloMessageOnly) {
  ASSERT_TRUE(Dispatch(Frame(IPC::kHelloMessageType, "pid!", IPC::kRoutingIdNone) + Frame(7, "")));
  ASSERT_EQ(reader.hellos.size(), 1u);
  EXPECT_EQ(reader.hellos[0], "pid!");
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].type, 7u);
}

TEST_F(ChannelReaderTest, ARefusedHelloStopsTheDispatchAtOnce) {
  reader.refuse_hellos = 1;
  const std::string hello = Frame(IPC::kHelloMessageType, "bad!", IPC::kRoutingIdNone);
  // The refusal comes at the first hello, so the second hello and the type 7 frame are never
  // examined.
  EXPECT_FALSE(Dispatch(hello + hello + Frame(7, "")));
  EXPECT_EQ(reader.hellos.size(), 1u);
  EXPECT_TRUE(listener.received.empty());
}

TEST_F(ChannelReaderTest, RefusedMessageFailsAtOnceAndLaterOnesAreNotDelivered) {
  reader.refuse_type = 2;
  EXPECT_FALSE(Dispatch(Frame(1, "") + Frame(2, "") + Frame(3, "")));
  // Frame 1 was delivered before frame 2 was refused; frame 3 never is.
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].type, 1u);
}

TEST_F(ChannelReaderTest, ReadAvailableDispatchesUntilAReadIsPending) {
  // ReadChunk serves the one chunk in pieces no larger than the reader's capacity, then reports
  // pending.
  std::string stream = Frame(1, std::string(5000, 'a')) + Frame(2, "b");
  reader.chunks = { stream };
  EXPECT_TRUE(reader.ReadAvailable());
  EXPECT_EQ(listener.received.size(), 2u);
}

// A table of declared sizes around the limit: the header alone decides, before any payload arrives.
TEST_F(ChannelReaderTest, DeclaredSizeAboveTheLimitIsRefusedAsSoonAsTheHeaderIsVisible) {
  struct Case {
    std::uint64_t total;
    bool accepted;
  };
  // The third case's size field is 0xFFFFFFFF, and 0xFFFFFFFF + 16 taken modulo 2^32 is 15, which
  // would pass as small.
  const Case cases[] = {
    { IPC::Channel::kMaxMessageSize, true },
    { IPC::Channel::kMaxMessageSize + 1, false },
    { 16ull + 0xFFFFFFFFull, false },  // the largest payload field; 32-bit sums would wrap
  };
  for (const Case& c : cases) {
    RecordingListener local_listener;
    TestReader local_reader(&local_listener);
    logging::LogCapture capture;
    // Only the 16-byte header is sent, with its size field set to total - 16.
    std::string header = Header(static_cast<std::uint32_t>(c.total - 16));
    EXPECT_EQ(local_reader.DispatchBytes(header.data(), header.size()), c.accepted) << c.total;
    // Each refusal logs exactly one error; an accepted header logs none.
    EXPECT_EQ(capture.Count("IPC message is too big", logging::LOG_ERROR), c.accepted ? 0 : 1) << c.total;
  }
}

TEST_F(ChannelReaderTest, LegalMessageIsNotRefusedWhenTheNextOneStartsInTheSameChunk) {
  // Just under the limit, arriving in full-size chunks; the last chunk also carries the start of
  // the next message, so buffered bytes plus the chunk pass the limit while no message does.
  const std::uint64_t payload = IPC::Channel::kMaxMessageSize - 16;
  std::string first_chunk = Header(static_cast<std::uint32_t>(payload));
  // The first chunk is exactly kReadBufferSize bytes long: the header plus the start of the
  // payload.
  first_chunk.append(IPC::Channel::kReadBufferSize - 16, 'p');
  ASSERT_TRUE(Dispatch(first_chunk));
  std::uint64_t sent = first_chunk.size();
  std::string chunk(IPC::Channel::kReadBufferSize, 'p');
  // The loop stops before a chunk would reach the limit, so at most kReadBufferSize bytes remain
  // for the last chunk.
  while (sent + chunk.size() < IPC::Channel::kMaxMessageSize) {
    ASSERT_TRUE(Dispatch(chunk));
    sent += chunk.size();
  }
  std::string last(static_cast<std::size_t>(IPC::Channel::kMaxMessageSize - sent), 'p');
  // Ten bytes are less than a header, so the next frame stays incomplete until its remaining bytes
  // arrive.
  last += Frame(8, "next").substr(0, 10);
  ASSERT_TRUE(Dispatch(last));
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].payload.size(), payload);
  // The overflow buffer gave the big message's memory back.
  EXPECT_LE(reader.overflow_capacity(), 1u << 20);
  ASSERT_TRUE(Dispatch(Frame(8, "next").substr(10)));
  ASSERT_EQ(listener.received.size(), 2u);
  EXPECT_EQ(listener.received[1].payload, "next");
}

TEST(ChannelReaderRandomTest, RandomFramesCutAtRandomPointsReassembleExactly) {
  // A fixed seed makes every run feed the same frames and cuts.
  std::mt19937 random(20261216);
  for (int round = 0; round < 20; ++round) {
    RecordingListener listener;
    TestReader reader(&listener);
    std::vector<Received> sent;
    std::string stream;
    int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < count; ++i) {
      // One draw in four picks a large payload of 4096 to 20000 bytes; otherwise 0 to 1200 bytes,
      // always a multiple of 4.
      std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3)(random) == 0
                             ? std::uniform_int_distribution<std::size_t>(1024, 5000)(random) * 4
                             : std::uniform_int_distribution<std::size_t>(0, 300)(random) * 4;
      std::string payload(size, '\0');
      for (char& c : payload) c = static_cast<char>(random());
      std::uint32_t type = static_cast<std::uint32_t>(random() % 1000);
      stream += Frame(type, payload);
      sent.push_back({ IPC::kRoutingIdControl, type, payload });
    }
    std::size_t at = 0;
    while (at < stream.size()) {
      // Pieces of 1 to 9000 bytes cut frames and headers at any point and can also carry several
      // whole frames.
      std::size_t take = std::min(stream.size() - at, std::uniform_int_distribution<std::size_t>(1, 9000)(random));
      ASSERT_TRUE(reader.DispatchBytes(stream.data() + at, take));
      at += take;
    }
    ASSERT_EQ(listener.received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      // Order, type and payload must match; routing ids are not compared.
      EXPECT_EQ(listener.received[i].type, sent[i].type);
      EXPECT_EQ(listener.received[i].payload, sent[i].payload);
    }
  }
}

TEST(ChannelReaderRandomTest, RandomBytesNeverCrashTheReader) {
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    RecordingListener listener;
    TestReader reader(&listener);
    // Captures the error logs that refused input produces.
    logging::LogCapture quiet;
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string bytes(std::uniform_int_distribution<std::size_t>(0, 200)(random), '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      // Small sizes now and then, so that some messages complete.
      if (bytes.size() >= 4 && random() % 2) bytes[2] = bytes[3] = 0, bytes[1] = static_cast<char>(random() % 2);
      // The round ends at the first refusal.
      if (!reader.DispatchBytes(bytes.data(), bytes.size())) break;
      for (const Received& received : listener.received) EXPECT_LE(received.payload.size(), 0x1FFFFu);
    }
  }
}

}  // namespace
