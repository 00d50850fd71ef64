/*
 * Checks the control messages a channel exchanges. A routing message is built, its header and
 * bytes are compared with a fixed wire layout, and its size is compared with the size a sender
 * predicts. It is then read back into an id and parameters, while messages that end early or carry
 * a negative length fail to read. Synchronous requests take consecutive message ids. A reply made
 * from a request keeps its route, priority and id, and the request's deserializer fills the
 * caller's output only from a reply that carries the value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "channel/ControlMessages.h"
#include "ipc/SyncMessage.h"
#include "support/ChannelHarness.h"

namespace {

TEST(ControlMessagesTest, RoutingMessageWritesAndReadsItsFourFields) {
  struct Case {
    int id;
    std::string data;
    int tag;
  };
  // The cases cover an ordinary payload, an empty payload with a negative id, and a 5000-byte
  // payload; the flag is false in each, which the read then checks.
  for (const Case& c : { Case { 10000, "payload", -1 }, Case { -1, "", 7 }, Case { 123456, std::string(5000, 'z'), -1 } }) {
    ChannelMsg_RoutingMessage message(c.id, c.data.data(), c.data.size(), false, c.tag);
    EXPECT_EQ(message.Type(), 0x22u);
    EXPECT_EQ(message.RoutingId(), IPC::kRoutingIdControl);
    // Priority sits in the flag bits under kPriorityMask, and 2 is what normal priority sets, as
    // the byte layout below also shows.
    EXPECT_EQ(message.Flags() & IPC::Message::kPriorityMask, 2u);
    int id = 0;
    RoutingMessageParams params;
    ASSERT_TRUE(ChannelMsg_RoutingMessage::Read(message, &id, &params));
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(std::string(params.data.begin(), params.data.end()), c.data);
    EXPECT_FALSE(params.flag);
    EXPECT_EQ(params.tag, c.tag);
  }
}

// The round trip above cannot tell two fields written and read in the same wrong order: the bytes
// themselves follow the wire layout (header, then id, data block, flag as an int32, tag).
TEST(ControlMessagesTest, RoutingMessageBytesFollowTheWireLayout) {
  // The id's four distinct bytes show the little-endian order as 04030201, and five data bytes pad
  // to eight, so the payload is 4 + 4 + 8 + 4 + 4 = 24 bytes.
  ChannelMsg_RoutingMessage message(0x01020304, "abcde", 5, true, -2);
  const std::string expected = std::string("18000000") +  // payload size 24
                               "ffffff7f" +                // the control route
                               "22000000" +                // type
                               "02000000" +                // flags: normal priority
                               "04030201" +                // id
                               "05000000" +                // data length
                               "6162636465000000" +        // data, padded to whole 4-byte units
                               "01000000" +                // flag
                               "feffffff";                 // tag
  EXPECT_EQ(linkcore_testing::ToHex(message.data(), message.size()), expected);
}

// What a sender counts against its bound on unwritten bytes is what the channel will hold.
TEST(ControlMessagesTest, RoutingMessageWireSizeIsTheMessageSize) {
  // Sizes 0 to 5 cross each step of the 4-byte padding (5 bytes pad to 8), and 65537 lies just
  // past 64 KiB.
  for (std::size_t size : { 0u, 1u, 2u, 3u, 4u, 5u, 1023u, 65537u }) {
    std::string data(size, 'w');
    ChannelMsg_RoutingMessage message(10000, data.data(), data.size(), false, -1);
    EXPECT_EQ(message.size(), ChannelMsg_RoutingMessage::WireSize(size)) << size;
  }
}

TEST(ControlMessagesTest, IncompleteOrNegativeRoutingMessagesDoNotRead) {
  // no_flag stops after its data block, before the flag and tag; negative declares a data length
  // of -4. Both must fail to read.
  IPC::Message no_flag(IPC::kRoutingIdControl, ChannelMsg_RoutingMessage::kType, IPC::Message::kPriorityNormal);
  no_flag.WriteInt(5);
  no_flag.WriteData("ab", 2);
  IPC::Message negative(IPC::kRoutingIdControl, ChannelMsg_RoutingMessage::kType, IPC::Message::kPriorityNormal);
  negative.WriteInt(5);
  negative.WriteInt(-4);
  negative.WriteInt(0);
  negative.WriteInt(-1);
  for (const IPC::Message* message : { &no_flag, &negative }) {
    int id = 0;
    RoutingMessageParams params;
    EXPECT_FALSE(ChannelMsg_RoutingMessage::Read(*message, &id, &params));
  }
}

TEST(ControlMessagesTest, SyncRequestsCarryGrowingIdsAndReadTheirReplies) {
  int id_out = -1;
  ChannelMsg_ClientQueryId first(&id_out);
  std::string name_out;
  ChannelMsg_ClientHostRequestService second(&name_out);
  EXPECT_TRUE(first.IsSync());
  EXPECT_TRUE(first.ShouldUnblock());
  EXPECT_EQ(first.Type(), 0x1au);
  EXPECT_EQ(second.Type(), 0x13u);
  // Each sync request takes the next message id, so two built in a row differ by one.
  EXPECT_EQ(IPC::SyncMessage::MessageIdOf(second), IPC::SyncMessage::MessageIdOf(first) + 1);

  std::unique_ptr<IPC::Message> reply(IPC::SyncMessage::MakeReply(first));
  reply->WriteInt(4242);
  EXPECT_TRUE(IPC::SyncMessage::IsReplyTo(*reply, IPC::SyncMessage::MessageIdOf(first)));
  EXPECT_FALSE(IPC::SyncMessage::IsReplyTo(*reply, IPC::SyncMessage::MessageIdOf(second)));
  // The deserializer is bound to &id_out, so a successful read of the reply's int lands there.
  ASSERT_TRUE(first.TakeDeserializer()->ReadReply(*reply));
  EXPECT_EQ(id_out, 4242);

  std::unique_ptr<IPC::Message> name_reply(IPC::SyncMessage::MakeReply(second));
  // The backslash stays a single character through the write and the read.
  name_reply->WriteString("worker\\123");
  ASSERT_TRUE(second.TakeDeserializer()->ReadReply(*name_reply));
  EXPECT_EQ(name_out, "worker\\123");
}

TEST(ControlMessagesTest, ReplyWithoutItsValueDoesNotRead) {
  int id_out = -1;
  ChannelMsg_ClientQueryId request(&id_out);
  std::unique_ptr<IPC::Message> reply(IPC::SyncMessage::MakeReply(request));
  // A reply with nothing after its header fails to read and leaves id_out at its starting -1.
  EXPECT_FALSE(request.TakeDeserializer()->ReadReply(*reply));
  EXPECT_EQ(id_out, -1);
}

TEST(ControlMessagesTest, MakeReplyKeepsRouteAndPriority) {
  // The first int written after set_sync serves as the message id, which the reply carries as 5; a
  // message never marked sync gives 0 even though it starts with an int.
  IPC::Message request(2147483647, 0x13, IPC::Message::kPriorityNormal);
  request.set_sync();
  request.WriteInt(5);
  std::unique_ptr<IPC::Message> reply(IPC::SyncMessage::MakeReply(request));
  EXPECT_EQ(reply->RoutingId(), 2147483647);
  EXPECT_EQ(reply->Type(), 0xFFFFFFF0u);
  EXPECT_TRUE(reply->IsReply());
  EXPECT_EQ(reply->Flags() & IPC::Message::kPriorityMask, 2u);
  EXPECT_EQ(IPC::SyncMessage::MessageIdOf(*reply), 5);
  IPC::Message plain(1, 2, IPC::Message::kPriorityNormal);
  plain.WriteInt(9);
  EXPECT_EQ(IPC::SyncMessage::MessageIdOf(plain), 0);
}

}  // namespace
