/*
 * Tests how a Message lays out its bytes and how its copies and views relate to them. A built
 * message is a 16-byte header followed by its payload, and the flag setters change only what the
 * flag tests read. A view built from a pointer and length reads received bytes in place at any
 * alignment, while copying a view makes a message that owns its bytes. Copies made with
 * SharingBytesOf point at the original's bytes and keep the original alive until the last copy is
 * gone, and a view over too few bytes is empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ipc/Message.h"

namespace {

TEST(MessageTest, HeaderIsSixteenLittleEndianBytesFollowedByThePayload) {
  IPC::Message message(IPC::kRoutingIdControl, 0x01020304, IPC::Message::kPriorityNormal);
  // One int adds four payload bytes, giving 20 in all.
  message.WriteInt(0x0A0B0C0D);

  ASSERT_EQ(message.size(), 20u);
  const unsigned char expected[] = { 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 4, 3, 2, 1, 2, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A };
  // Compares all 20 bytes, header and payload.
  EXPECT_EQ(std::memcmp(message.data(), expected, sizeof(expected)), 0);
}

TEST(MessageTest, FlagTestsReadTheirOwnBits) {
  IPC::Message message(7, 9, IPC::Message::kPriorityNormal);
  // A new message has none of these four flags set.
  EXPECT_FALSE(message.IsSync() || message.IsReply() || message.IsReplyError() || message.ShouldUnblock());
  message.set_sync();
  message.set_unblock();
  EXPECT_TRUE(message.IsSync());
  EXPECT_TRUE(message.ShouldUnblock());
  EXPECT_FALSE(message.IsReply());
  EXPECT_EQ(message.Flags(), 0x02u | 0x04u | 0x20u);
  message.set_reply();
  message.set_reply_error();
  EXPECT_EQ(message.Flags(), 0x3Eu);
}

TEST(MessageTest, ViewReadsReceivedBytesAndCopyOwnsThem) {
  IPC::Message original(-2, IPC::kHelloMessageType, IPC::Message::kPriorityNormal);
  original.WriteInt(1234);
  std::string bytes(static_cast<const char*>(original.data()), original.size());

  IPC::Message view(bytes.data(), static_cast<int>(bytes.size()));
  // The view reads the string's own buffer rather than a copy of it.
  EXPECT_EQ(view.data(), bytes.data());
  EXPECT_EQ(view.RoutingId(), -2);
  EXPECT_EQ(view.Type(), IPC::kHelloMessageType);

  IPC::Message copy(view);
  // Zeroing the source after the copy shows that the copy's bytes are its own.
  bytes.assign(bytes.size(), '\0');
  base::PickleIterator reader(copy);
  int pid = 0;
  ASSERT_TRUE(reader.ReadInt(&pid));
  EXPECT_EQ(pid, 1234);
  EXPECT_EQ(copy.Type(), IPC::kHelloMessageType);
}

// A channel reads each frame right where the previous one ended, at any address; the sanitizer
// build fails a misaligned read of the header.
TEST(MessageTest, AViewAtAnyAddressReadsItsHeader) {
  IPC::Message original(-2, 77, IPC::Message::kPriorityNormal);
  original.set_reply();
  original.WriteInt(1234);
  // Offsets 0 to 3 cover every misalignment against a 4-byte boundary.
  for (std::size_t offset = 0; offset < 4; ++offset) {
    std::string buffer(offset, 'x');
    buffer.append(static_cast<const char*>(original.data()), original.size());
    const IPC::Message view(buffer.data() + offset, static_cast<int>(original.size()));
    EXPECT_EQ(view.RoutingId(), -2) << offset;
    EXPECT_EQ(view.Type(), 77u) << offset;
    EXPECT_EQ(view.Flags(), original.Flags()) << offset;
    EXPECT_EQ(view.payload_size(), 4u) << offset;
    // Copying must also work from a misaligned view.
    const IPC::Message copy(view);
    EXPECT_EQ(copy.Type(), 77u) << offset;
  }
}

// Each client's copy of a broadcast writes the one message's bytes, which live until the last copy
// is gone, whatever order the copies and the original go in.
TEST(MessageTest, CopiesSharingBytesPointAtTheOriginalsAndKeepThemAlive) {
  auto original = std::make_shared<IPC::Message>(IPC::kRoutingIdControl, 34, IPC::Message::kPriorityNormal);
  original->WriteInt(1234);
  original->set_keepalive(std::make_shared<int>(0));
  const void* bytes = original->data();
  std::unique_ptr<IPC::Message> first = IPC::Message::SharingBytesOf(original);
  std::unique_ptr<IPC::Message> second = IPC::Message::SharingBytesOf(original);
  // Watches the original Message object itself, which only the copies hold once the local pointer
  // is reset.
  std::weak_ptr<IPC::Message> watch = original;
  original.reset();
  EXPECT_EQ(first->data(), bytes);
  EXPECT_EQ(second->data(), bytes);
  // A copy is accounted for by whoever sends it, not by the original's sender.
  EXPECT_FALSE(first->accounted());
  first.reset();
  // The second copy still holds the original.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(second->Type(), 34u);
  base::PickleIterator reader(*second);
  int value = 0;
  ASSERT_TRUE(reader.ReadInt(&value));
  EXPECT_EQ(value, 1234);
  second.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(MessageTest, ViewOfTooFewBytesIsEmpty) {
  IPC::Message original(1, 2, IPC::Message::kPriorityNormal);
  original.WriteInt(5);
  // One byte short of the full message, so the view is empty: null data, no payload and failing
  // reads.
  IPC::Message view(static_cast<const char*>(original.data()), static_cast<int>(original.size()) - 1);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.payload_size(), 0u);
  base::PickleIterator reader(view);
  int value;
  EXPECT_FALSE(reader.ReadInt(&value));
}

}  // namespace
