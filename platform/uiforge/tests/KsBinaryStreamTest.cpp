/*
 * Checks the binary stream's wire format and its failure rules. Integers are 32-bit big-endian,
 * and strings and byte arrays are a 32-bit count followed by their bytes. A count of all ones
 * marks a null array, and the status turns to ReadPastEnd when input runs short. KsBinaryStream32
 * adds script-style write and read calls over the same buffer and, as the qobject_cast shows,
 * derives from KsBinaryStream.
 */
#include "uiforge/KsBinaryStream.h"
#include "uiforge/KsBinaryStream32.h"

#include <gtest/gtest.h>

namespace {

TEST(KsBinaryStreamTest, WritesBigEndianWithLengthPrefixes) {
  QByteArray out;
  KsBinaryStream stream(&out);
  stream << qint32(1) << QStringLiteral("VE\u00e4") << QByteArray("ab") << QByteArray();
  // The string's count is its UTF-8 byte count: three characters, the last taking two bytes, give
  // 4. The empty QByteArray() is written as ffffffff, the same count that reads back as a null
  // array further down.
  EXPECT_EQ(out.toHex(), QByteArray("00000001" "00000004" "5645c3a4" "00000002" "6162" "ffffffff"));
}

TEST(KsBinaryStreamTest, ReadsBackWhatItWrote) {
  QByteArray out;
  KsBinaryStream writer(&out);
  writer << QStringLiteral("\u4f60\u597d") << qint32(-5) << quint32(0xFFFFFFF0u) << QByteArray("\0x", 2);
  KsBinaryStream reader(out);
  QString text;
  qint32 number = 0;
  quint32 unsignedNumber = 0;
  QByteArray bytes;
  reader >> text >> number >> unsignedNumber >> bytes;
  EXPECT_EQ(reader.status(), KsBinaryStream::Ok);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(text, QStringLiteral("\u4f60\u597d"));
  EXPECT_EQ(number, -5);
  EXPECT_EQ(unsignedNumber, 0xFFFFFFF0u);
  EXPECT_EQ(bytes, QByteArray("\0x", 2));
}

TEST(KsBinaryStreamTest, ShortInputStopsTheStreamWithoutHugeAllocations) {
  // Each input must fail on the first array read without allocating the count it claims.
  const QByteArray cases[] = {
      QByteArray::fromHex("0000"),                // integer cut short
      QByteArray::fromHex("00000005616263"),      // array longer than the rest
      QByteArray::fromHex("7fffffff00"),          // length near the limit
      QByteArray::fromHex("fffffffe"),            // length above the limit
  };
  for (const QByteArray& input : cases) {
    KsBinaryStream reader(input);
    QByteArray bytes;
    qint32 after = 7;
    reader >> bytes >> after;
    EXPECT_EQ(reader.status(), KsBinaryStream::ReadPastEnd) << input.toHex().constData();
    EXPECT_TRUE(bytes.isEmpty());
    // Once the stream has failed, the next integer reads as 0 instead of keeping its earlier 7.
    EXPECT_EQ(after, 0);
  }
  KsBinaryStream nullArray(QByteArray::fromHex("ffffffff"));
  QByteArray bytes("x");
  // ffffffff reads as a null array with status Ok and replaces the earlier "x".
  nullArray >> bytes;
  EXPECT_EQ(nullArray.status(), KsBinaryStream::Ok);
  EXPECT_TRUE(bytes.isNull());
}

TEST(KsBinaryStreamTest, ScriptMethodsWriteAtTheEndAndReadInOrder) {
  KsBinaryStream32 stream;
  stream.writeInt32(-2);
  stream.writeUInt32(0xFFFFFFFEu);
  stream.writeString(QStringLiteral("\u4f60"));
  stream.writeRaw(QStringLiteral("raw"));
  // writeString puts a count (3 UTF-8 bytes) before the text, while writeRaw writes the bytes
  // alone, so 4 + 4 + 7 + 3 = 18 bytes.
  EXPECT_EQ(stream.data().toHex(), QByteArray("fffffffe" "fffffffe" "00000003e4bda0" "726177"));
  EXPECT_EQ(stream.size(), 18);
  EXPECT_EQ(stream.readInt32(), -2);
  EXPECT_EQ(stream.readUInt32(), 0xFFFFFFFEu);
  EXPECT_EQ(stream.readString(), QStringLiteral("\u4f60"));
  EXPECT_FALSE(stream.atEnd());
  // readRaw takes everything that is left, which is why atEnd holds afterwards.
  EXPECT_EQ(stream.readRaw(), QStringLiteral("raw"));
  EXPECT_TRUE(stream.atEnd());
  // Past the end: zero and empty, never an error for the script.
  EXPECT_EQ(stream.readInt32(), 0);
  EXPECT_EQ(stream.readString(), QString());
  EXPECT_EQ(stream.readRaw(), QString());
  EXPECT_EQ(stream.status(), KsBinaryStream::ReadPastEnd);
  // setData replaces the buffer and clears the failed status, so reading starts again from the new
  // bytes.
  stream.setData(QByteArray::fromHex("00000007"));
  EXPECT_EQ(stream.status(), KsBinaryStream::Ok);
  EXPECT_EQ(stream.readUInt32(), 7u);
  EXPECT_NE(qobject_cast<KsBinaryStream*>(&stream), nullptr);
}

TEST(KsBinaryStreamTest, StringCountLongerThanTheRestReadsEmpty) {
  KsBinaryStream stream(QByteArray::fromHex("00000009616263"));
  // A count of 9 with only 3 bytes left gives an empty string, and readRaw after it returns empty
  // too rather than the three bytes left.
  EXPECT_EQ(stream.readString(), QString());
  EXPECT_EQ(stream.readRaw(), QString());
}

}  // namespace
