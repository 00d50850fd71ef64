#include "vpbase/Pickle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "base/SpinningMutex.h"

namespace base {
namespace {

constexpr std::size_t AlignInt(std::size_t value) { return (value + 3) & ~static_cast<std::size_t>(3); }

// Buffers of finished pickles wait here for the next ones. Messages come and go in bursts; handed
// back to the allocator, a burst's buffers shrink the heap and the next burst faults every page in
// again, which costs more than the messages themselves. Buffers are kept by power-of-two size
// class (capacities are powers of two from 1 KiB to 64 KiB), boundedly, so it never holds much. A
// larger buffer is taken at its own size: rounded up, one just above 64 KiB would take twice its
// bytes, in a mapping of its own that the allocator unmaps on its own when it is freed, and a
// process freeing many at once (the queue of a peer that stopped reading) stalls for seconds.
class BufferCache {
 public:
  static constexpr int kSmallestClass = 10;
  static constexpr int kLargestClass = 16;
  static constexpr std::size_t kMaxPerClass = 512;
  static constexpr std::size_t kMaxBytes = 8 << 20;

  // The capacity to allocate for a request: the next power of two for cached sizes, else as asked.
  static std::size_t CapacityFor(std::size_t needed) {
    int size_class = ClassFor(needed);
    return size_class <= kLargestClass ? std::size_t { 1 } << size_class : needed;
  }

  void* Take(std::size_t needed, std::size_t* capacity) {
    int size_class = ClassFor(needed);
    if (size_class > kLargestClass) return nullptr;
    std::lock_guard<winport::SpinningMutex> hold(mutex_);
    std::vector<void*>& buffers = classes_[size_class - kSmallestClass];
    if (buffers.empty()) return nullptr;
    void* buffer = buffers.back();
    buffers.pop_back();
    *capacity = std::size_t { 1 } << size_class;
    bytes_ -= *capacity;
    return buffer;
  }

  // False when the cache does not keep it; the caller frees it then.
  bool Keep(void* buffer, std::size_t capacity) {
    int size_class = ClassFor(capacity);
    if (size_class > kLargestClass || (std::size_t { 1 } << size_class) != capacity) return false;
    std::lock_guard<winport::SpinningMutex> hold(mutex_);
    std::vector<void*>& buffers = classes_[size_class - kSmallestClass];
    if (buffers.size() >= kMaxPerClass || bytes_ + capacity > kMaxBytes) return false;
    buffers.push_back(buffer);
    bytes_ += capacity;
    return true;
  }

 private:
  // The smallest class whose buffers all hold the size.
  static int ClassFor(std::size_t size) {
    int size_class = kSmallestClass;
    while (size_class <= kLargestClass && (std::size_t { 1 } << size_class) < size) ++size_class;
    return size_class;
  }

  winport::SpinningMutex mutex_;
  std::vector<void*> classes_[kLargestClass - kSmallestClass + 1];
  std::size_t bytes_ = 0;
};

BufferCache& TheBufferCache() {
  // Never destroyed: pickles may still die while the process exits.
  static BufferCache* cache = new BufferCache;
  return *cache;
}

}  // namespace

PickleIterator::PickleIterator(const Pickle& pickle)
    : read_ptr_(pickle.payload()), read_end_ptr_(pickle.end_of_payload()) {
  if (!pickle.data()) read_ptr_ = read_end_ptr_ = nullptr;
}

const char* PickleIterator::Advance(std::size_t length) {
  if (!read_ptr_) return nullptr;
  std::size_t remaining = static_cast<std::size_t>(read_end_ptr_ - read_ptr_);
  if (length > remaining) return nullptr;
  const char* field = read_ptr_;
  std::size_t padded = AlignInt(length);
  read_ptr_ += padded <= remaining ? padded : remaining;
  return field;
}

bool PickleIterator::ReadBool(bool* result) {
  int value;
  if (!ReadInt(&value)) return false;
  *result = value != 0;
  return true;
}

bool PickleIterator::ReadInt(int* result) {
  const char* field = Advance(sizeof(int));
  if (!field) return false;
  std::memcpy(result, field, sizeof(int));
  return true;
}

bool PickleIterator::ReadUInt32(std::uint32_t* result) {
  const char* field = Advance(sizeof(std::uint32_t));
  if (!field) return false;
  std::memcpy(result, field, sizeof(std::uint32_t));
  return true;
}

bool PickleIterator::ReadString(std::string* result) {
  const char* data;
  int length;
  if (!ReadData(&data, &length)) return false;
  result->assign(data, static_cast<std::size_t>(length));
  return true;
}

bool PickleIterator::ReadData(const char** data, int* length) {
  PickleIterator saved = *this;
  int size;
  if (!ReadInt(&size) || !ReadBytes(data, size)) {
    *this = saved;
    return false;
  }
  *length = size;
  return true;
}

bool PickleIterator::ReadBytes(const char** data, int length) {
  if (length < 0) return false;
  const char* field = Advance(static_cast<std::size_t>(length));
  if (!field) return false;
  *data = field;
  return true;
}

Pickle::Pickle() : Pickle(static_cast<int>(sizeof(Header))) {}

Pickle::Pickle(int header_size, std::size_t payload_capacity)
    : header_size_(AlignInt(static_cast<std::size_t>(header_size))) {
  if (header_size_ < sizeof(Header)) header_size_ = sizeof(Header);
  if (Resize(header_size_ + std::max(AlignInt(payload_capacity), kPayloadUnit))) std::memset(header_, 0, header_size_);
}

Pickle::Pickle(const char* data, int data_length) : capacity_(kCapacityReadOnly) {
  if (!data || data_length < static_cast<int>(sizeof(Header))) return;
  std::uint32_t payload_size;
  std::memcpy(&payload_size, data, sizeof(payload_size));
  std::uint64_t length = static_cast<std::uint64_t>(data_length);
  if (payload_size > length - sizeof(Header)) return;
  header_size_ = static_cast<std::size_t>(length - payload_size);
  header_ = reinterpret_cast<Header*>(const_cast<char*>(data));
}

Pickle::Pickle(const Pickle& other) : header_size_(other.header_size_) {
  if (!other.header_) return;
  std::size_t size = other.size();
  if (Resize(size)) std::memcpy(header_, other.header_, size);
}

Pickle& Pickle::operator=(const Pickle& other) {
  if (this == &other) return *this;
  FreeBuffer();
  header_size_ = other.header_size_;
  if (other.header_) {
    std::size_t size = other.size();
    if (Resize(size)) std::memcpy(header_, other.header_, size);
  }
  return *this;
}

Pickle::~Pickle() { FreeBuffer(); }

void Pickle::FreeBuffer() {
  if (capacity_ != kCapacityReadOnly && header_ && !TheBufferCache().Keep(header_, capacity_)) std::free(header_);
  header_ = nullptr;
  capacity_ = 0;
}

bool Pickle::Resize(std::size_t new_capacity) {
  if (capacity_ == kCapacityReadOnly) return false;
  std::size_t cached_capacity = 0;
  if (void* cached = TheBufferCache().Take(new_capacity, &cached_capacity)) {
    if (header_) {
      std::memcpy(cached, header_, std::min(capacity_, header_size_ + static_cast<std::size_t>(header_->payload_size)));
      FreeBuffer();
    }
    header_ = static_cast<Header*>(cached);
    capacity_ = cached_capacity;
    return true;
  }
  new_capacity = BufferCache::CapacityFor(new_capacity);
  void* grown = std::realloc(header_, new_capacity);
  if (!grown) return false;
  header_ = static_cast<Header*>(grown);
  capacity_ = new_capacity;
  return true;
}

bool Pickle::WriteString(const std::string& value) {
  if (value.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  return WriteData(value.data(), static_cast<int>(value.size()));
}

bool Pickle::WriteData(const char* data, int length) {
  return length >= 0 && WriteInt(length) && WriteBytes(data, length);
}

bool Pickle::WriteBytes(const void* data, int length) {
  if (length < 0 || !header_ || capacity_ == kCapacityReadOnly) return false;
  std::uint64_t offset = payload_size();
  std::uint64_t new_payload = AlignInt(offset + static_cast<std::uint64_t>(length));
  if (new_payload > std::numeric_limits<std::uint32_t>::max()) return false;
  std::size_t needed = header_size_ + static_cast<std::size_t>(new_payload);
  if (needed > capacity_ && !Resize(needed > capacity_ * 2 ? needed : capacity_ * 2)) return false;
  char* destination = reinterpret_cast<char*>(header_) + header_size_ + offset;
  if (length > 0) std::memcpy(destination, data, static_cast<std::size_t>(length));
  std::memset(destination + length, 0, static_cast<std::size_t>(new_payload - offset - length));
  header_->payload_size = static_cast<std::uint32_t>(new_payload);
  return true;
}

}  // namespace base
