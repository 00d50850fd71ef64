/*
 * Tests KsFile on real files in a temporary home: how open modes map to access and creation,
 * reading and writing through one handle, and sizes and positions at the edges. It also covers
 * descriptors on close and destruction, seek limits on a sparse file beyond 4 GiB, the ":"
 * resource engine, and the order in which file engine handlers are asked. A short device tests
 * readAll on the base KsIODevice.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "resource/KsFile.h"
#include "resource/KsFileEngineHandler.h"
#include "support/DebugCapture.h"
#include "testing/TempHome.h"
#include "testing/TestName.h"

namespace {

namespace fs = std::filesystem;

// 2^32, that is 4294967296 bytes.
constexpr int64_t k4GiB = int64_t {1} << 32;
// Compared whole, trailing space included, against each captured debug line.
constexpr const char* kNotImplemented = "KsResourceFileEngine Not implemented ";

// The temporary stream is flushed and closed at the end of this statement, so the bytes are on
// disk when the caller goes on.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length is passed, so zero bytes inside the data are kept.
std::string Text(const KsByteArray& bytes) { return std::string(bytes.data(), bytes.length()); }

KsString Name(const fs::path& path) { return KsString(path.c_str()); }

// Counts the entries of /proc/self/fd; the tests compare counts taken the same way, so only
// differences matter.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A sparse file of the given size: no disk blocks, so tests can pass the 32-bit and 2 GiB limits.
void MakeSparseFile(const fs::path& path, int64_t size) {
  // A failed open or ftruncate ends only this helper; the calling test goes on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ::close(fd);
}

class KsFileTest : public ::testing::Test {
 protected:
  fs::path file(const char* name) const { return m_home.path() / name; }

 private:
  ks_testing::TempHome m_home;
};

struct OpenCase {
  const char* label;
  bool exists;     // the file holds "hello" before the open
  int mode;
  bool opens;
  bool onDisk;     // the file exists afterwards
  int64_t sizeAfter;
};

class KsFileOpenModeTest : public KsFileTest, public ::testing::WithParamInterface<OpenCase> {};

// After a successful open, openMode is the mode given; after a failure it is 0. The file's
// existence and size are checked after close.
TEST_P(KsFileOpenModeTest, MapsModeToAccessAndCreation) {
  const OpenCase& c = GetParam();
  const fs::path path = file("data.bin");
  if (c.exists) WriteFile(path, "hello");
  KsFile device(Name(path));
  EXPECT_EQ(device.open(c.mode), c.opens);
  EXPECT_EQ(device.openMode(), c.opens ? c.mode : 0);
  device.close();
  EXPECT_EQ(fs::exists(path), c.onDisk);
  if (c.onDisk) {
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), c.sizeAfter);
  }
}

// Opening without access flags fails on a missing file yet opens an existing one. Truncate alone
// creates a missing file, and WriteOnly with Truncate empties the existing "hello".
INSTANTIATE_TEST_SUITE_P(
    Modes, KsFileOpenModeTest,
    ::testing::Values(OpenCase {"MissingReadOnlyFails", false, KsIODevice::ReadOnly, false, false, 0},
                      OpenCase {"MissingWriteOnlyIsCreated", false, KsIODevice::WriteOnly, true, true, 0},
                      OpenCase {"MissingReadWriteIsCreated", false, KsIODevice::ReadWrite, true, true, 0},
                      OpenCase {"MissingTruncateIsCreated", false, KsIODevice::ReadOnly | KsIODevice::Truncate, true,
                                true, 0},
                      OpenCase {"MissingWithoutAccessFails", false, 0, false, false, 0},
                      OpenCase {"ExistingReadOnlyKeepsBytes", true, KsIODevice::ReadOnly, true, true, 5},
                      OpenCase {"ExistingWriteOnlyKeepsBytes", true, KsIODevice::WriteOnly, true, true, 5},
                      OpenCase {"ExistingWriteTruncateEmpties", true, KsIODevice::WriteOnly | KsIODevice::Truncate,
                                true, true, 0},
                      OpenCase {"ExistingWithoutAccessOpens", true, 0, true, true, 5}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.label); });

// Append puts a reader at position 5, the end of "hello", so readAll gives bytes that are empty
// but not null. A writer with Append adds "!!" after the existing bytes.
TEST_F(KsFileTest, AppendStartsAtTheEnd) {
  const fs::path path = file("log.txt");
  WriteFile(path, "hello");
  KsFile reader(Name(path));
  ASSERT_TRUE(reader.open(KsIODevice::ReadOnly | KsIODevice::Append));
  EXPECT_EQ(reader.pos(), 5);
  EXPECT_TRUE(reader.atEnd());
  const KsByteArray rest = reader.readAll();
  EXPECT_TRUE(rest.isEmpty());
  EXPECT_FALSE(rest.isNull());

  KsFile writer(Name(path));
  ASSERT_TRUE(writer.open(KsIODevice::WriteOnly | KsIODevice::Append));
  EXPECT_EQ(writer.writeData("!!", 2), 2);
  writer.close();
  EXPECT_EQ(ReadFile(path), "hello!!");
}

TEST_F(KsFileTest, ReadAllReadsFromThePositionToTheEnd) {
  const fs::path path = file("data.bin");
  std::string content;
  // Byte i is i*7 cast to char, so the content holds zero and high bytes. After seeking to 990, 10
  // of the 1000 bytes remain.
  for (int i = 0; i < 1000; ++i) content.push_back(static_cast<char>(i * 7));
  WriteFile(path, content);
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadOnly));
  EXPECT_EQ(device.size(), 1000);
  EXPECT_EQ(Text(device.readAll()), content);
  EXPECT_TRUE(device.atEnd());
  ASSERT_TRUE(device.seek(990));
  EXPECT_EQ(device.bytesAvailable(), 10);
  EXPECT_EQ(Text(device.readAll()), content.substr(990));
}

TEST_F(KsFileTest, WritesThenReadsBackThroughOneHandle) {
  KsFile device(Name(file("new.bin")));
  ASSERT_TRUE(device.open(KsIODevice::ReadWrite));
  EXPECT_EQ(device.writeData("abc", 3), 3);
  EXPECT_EQ(device.pos(), 3);
  EXPECT_EQ(device.size(), 3);
  ASSERT_TRUE(device.seek(0));
  char buffer[8] = {};
  // Only 3 bytes exist after the seek back to 0, so a read of 8 returns 3.
  EXPECT_EQ(device.readData(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(KsFileTest, NegativeLengthsTransferNothing) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadWrite));
  char buffer[8] = {};
  EXPECT_EQ(device.readData(buffer, -1), 0);
  EXPECT_EQ(device.writeData(buffer, -5), 0);
  EXPECT_EQ(ReadFile(path), "hello");
}

// The size is that of the file opened, whatever the name points at later.
TEST_F(KsFileTest, SizeComesFromTheOpenFileNotTheName) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadOnly));

  const fs::path larger = file("larger.bin");
  WriteFile(larger, std::string(100, 'x'));
  // The rename puts a 100-byte file under the name, yet the device still reports 5 and reads
  // "hello". After the name is removed, the size stays 5.
  fs::rename(larger, path);
  EXPECT_EQ(device.size(), 5);
  EXPECT_EQ(Text(device.readAll()), "hello");

  fs::remove(path);
  EXPECT_EQ(device.size(), 5);
}

TEST_F(KsFileTest, BytesAvailableIsNeverNegative) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadOnly));
  // Seeking past the end succeeds. bytesAvailable at position 100 in a 5-byte file is then 0, not
  // -95.
  ASSERT_TRUE(device.seek(100));
  EXPECT_EQ(device.bytesAvailable(), 0);
  EXPECT_TRUE(device.readAll().isEmpty());
}

TEST_F(KsFileTest, ClosedFileHasNoSizeAndNothingToRead) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  KsFile device(Name(path));
  // A closed KsFile answers -1 for size, unlike the base device's 0.
  EXPECT_EQ(device.size(), -1);
  EXPECT_EQ(device.bytesAvailable(), 0);
  EXPECT_TRUE(device.readAll().isEmpty());
  char buffer[8];
  EXPECT_EQ(device.readData(buffer, sizeof buffer), 0);
}

// A device that promises more than it delivers, in small pieces.
class ShortDevice : public KsIODevice {
 public:
  int64_t bytesAvailable() const override { return 100; }
  // Each call gives at most 7 bytes and 30 in all, letters from 'a' on. Successive calls give 7,
  // 7, 7, 7, then 2 (30 - 28), then 0.
  int64_t readData(char* buffer, int64_t length) override {
    const int64_t n = std::min<int64_t>({length, 7, 30 - m_delivered});
    // Positions 26 to 29 wrap to 'a' to 'd', so the 30 bytes end "abcd".
    for (int64_t i = 0; i < n; ++i) buffer[i] = static_cast<char>('a' + (m_delivered + i) % 26);
    m_delivered += n;
    return n;
  }
  int64_t writeData(const char*, int64_t) override { return 0; }

 private:
  int64_t m_delivered = 0;
};

// readAll must stop at the 30 bytes delivered rather than return the 100 that bytesAvailable
// promises.
TEST(KsIODeviceTest, ReadAllReturnsExactlyTheBytesRead) {
  ShortDevice device;
  EXPECT_EQ(Text(device.readAll()), "abcdefghijklmnopqrstuvwxyzabcd");
}

TEST_F(KsFileTest, DestructorClosesAnOpenFile) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  const int before = OpenDescriptors();
  {
    KsFile device(Name(path));
    ASSERT_TRUE(device.open(KsIODevice::ReadOnly));
    ASSERT_TRUE(device.open(KsIODevice::ReadOnly));  // a second open replaces the first handle
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  // Leaving the block destroys the device, which must release its descriptor.
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file closed by hand must not close, on destruction, a descriptor that another file got since.
TEST_F(KsFileTest, DestructorLeavesAReusedDescriptorAlone) {
  const fs::path path = file("data.bin");
  WriteFile(path, "hello");
  KsFile other(Name(path));
  {
    KsFile first(Name(path));
    ASSERT_TRUE(first.open(KsIODevice::ReadOnly));
    first.close();
    // Once first has closed, its descriptor number is free and other may be given it. first's
    // destructor must leave it open for the read below.
    ASSERT_TRUE(other.open(KsIODevice::ReadOnly));
  }
  EXPECT_EQ(Text(other.readAll()), "hello");
}

TEST_F(KsFileTest, FolderDoesNotOpenButExists) {
  // file("") is the home folder itself.
  KsFile device(Name(file("")));
  EXPECT_FALSE(device.open(KsIODevice::ReadOnly));
  EXPECT_TRUE(KsFile::exists(Name(file(""))));
}

TEST_F(KsFileTest, ExistsTellsPresentFromMissing) {
  WriteFile(file("data.bin"), "");
  EXPECT_TRUE(KsFile::exists(Name(file("data.bin"))));
  EXPECT_FALSE(KsFile::exists(Name(file("missing.bin"))));
  EXPECT_FALSE(KsFile::exists(u""));
}

TEST(KsResourceFileTest, ResourceNamesSayNotImplementedAndFail) {
  engine_testing::DebugCapture capture;
  KsFile device(u":/theme/icon.png");
  EXPECT_FALSE(device.open(KsIODevice::ReadOnly));
  EXPECT_EQ(device.openMode(), 0);
  EXPECT_FALSE(KsFile::exists(u":/theme/icon.png"));
  EXPECT_EQ(capture.lines(), (std::vector<std::string> {kNotImplemented, kNotImplemented}));
}

struct SeekCase {
  int64_t offset;
  bool succeeds;
};

class KsFileSeekTest : public KsFileTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(KsFileSeekTest, SeeksOnlyBelow4GiB) {
  const fs::path path = file("large.bin");
  MakeSparseFile(path, k4GiB + 4096);
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadOnly));
  EXPECT_EQ(device.size(), k4GiB + 4096);
  // Seeking to 1000 first lets a failed seek be seen: the position must stay at 1000.
  ASSERT_TRUE(device.seek(1000));
  EXPECT_EQ(device.seek(GetParam().offset), GetParam().succeeds);
  EXPECT_EQ(device.pos(), GetParam().succeeds ? GetParam().offset : 1000);
}

// 2^31 and 2^32 - 1 succeed; 2^32, anything beyond it, and -1 fail.
INSTANTIATE_TEST_SUITE_P(Offsets, KsFileSeekTest,
                         ::testing::Values(SeekCase {0, true}, SeekCase {int64_t {1} << 31, true},
                                           SeekCase {k4GiB - 1, true}, SeekCase {k4GiB, false},
                                           SeekCase {k4GiB + 10, false}, SeekCase {-1, false}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) {
                           return "Offset" + ks_testing::NumberName(info.param.offset);
                         });

TEST_F(KsFileTest, ReadAllOfMoreThanAByteArrayHoldsIsEmpty) {
  const fs::path path = file("huge.bin");
  // 3 << 30 is 3221225472 bytes, more than one byte array can hold. readAll therefore answers
  // empty bytes and leaves the position at 0.
  MakeSparseFile(path, int64_t {3} << 30);
  KsFile device(Name(path));
  ASSERT_TRUE(device.open(KsIODevice::ReadOnly));
  EXPECT_TRUE(device.readAll().isEmpty());
  EXPECT_EQ(device.pos(), 0);
}

// An engine that answers a fixed size, to see which handler made it.
class FixedEngine : public KsAbstractFileEngine {
 public:
  using KsAbstractFileEngine::KsAbstractFileEngine;
  bool atEnd() const override { return false; }
  int64_t pos() const override { return 0; }
  // The fixed size 42 shows that this engine, not the file-system engine, served the name.
  int64_t size() const override { return 42; }
  bool open(int) override { return true; }
  bool seek(int64_t) override { return true; }
  int64_t read(void*, int64_t) override { return 0; }
  int64_t write(const void*, int64_t) override { return 0; }
  void close() override {}
};

class MemoryHandler : public KsFileEngineHandler {
 public:
  KsAbstractFileEngine* create(const KsString& fileName) const override {
    // Null for other names lets the next handler in the list be asked.
    return fileName.startsWith(u"mem:") ? new FixedEngine(fileName) : nullptr;
  }
};

TEST(KsFileEngineHandlerTest, NewestHandlerIsAskedFirstUntilItGoes) {
  // The handlers registered before the test, so the count can be compared afterwards.
  const std::size_t standard = KsFileEngineHandler::handlers().size();
  {
    MemoryHandler handler;
    // Constructing the handler registers it at the front of the list. Destroying it at the end of
    // the block removes it, and "mem:a" then goes to the file-system engine, whose closed size is
    // -1.
    ASSERT_EQ(KsFileEngineHandler::handlers().size(), standard + 1);
    EXPECT_EQ(KsFileEngineHandler::handlers().front(), &handler);
    EXPECT_EQ(KsFile(u"mem:a").size(), 42);
    EXPECT_EQ(KsFile(u"other").size(), -1);  // the file-system engine, closed
  }
  EXPECT_EQ(KsFileEngineHandler::handlers().size(), standard);
  EXPECT_EQ(KsFile(u"mem:a").size(), -1);
}

}  // namespace
