#pragma once
// A payload written and read field by field, in order. The buffer starts with a header whose first
// field is the payload size; every field is padded to 4 bytes. Integers are little-endian as the
// machine writes them. Layout of fields: int32 and bool take 4 bytes; a string or a data block is an
// int32 length followed by its bytes; raw bytes are written as they are.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace base {

class Pickle;

class PickleIterator {
 public:
  PickleIterator() = default;
  explicit PickleIterator(const Pickle& pickle);

  // Each read fails (false, the value untouched) when the payload runs out.
  bool ReadBool(bool* result);
  bool ReadInt(int* result);
  bool ReadUInt32(std::uint32_t* result);
  bool ReadString(std::string* result);
  bool ReadData(const char** data, int* length);
  bool ReadBytes(const char** data, int length);

 private:
  // The field's start, or null when fewer than length bytes remain; advances past its padding.
  const char* Advance(std::size_t length);

  const char* read_ptr_ = nullptr;
  const char* read_end_ptr_ = nullptr;
};

class Pickle {
 public:
  struct Header {
    std::uint32_t payload_size;
  };

  Pickle();
  // header_size: bytes reserved before the payload, at least sizeof(Header), rounded up to 4.
  // payload_capacity: how much payload will be written, when known, so that the buffer is taken
  // once at its final size.
  explicit Pickle(int header_size, std::size_t payload_capacity = 0);
  // A read-only view over bytes that start with a header; nothing is copied or owned. Bytes that do
  // not hold the payload their header announces give an empty view.
  Pickle(const char* data, int data_length);
  Pickle(const Pickle& other);
  Pickle& operator=(const Pickle& other);
  virtual ~Pickle();

  std::size_t size() const { return header_ ? header_size_ + payload_size() : 0; }
  const void* data() const { return header_; }
  std::uint32_t payload_size() const { return header_ ? headerCopy<Header>().payload_size : 0; }
  const char* payload() const { return reinterpret_cast<const char*>(header_) + header_size_; }
  const char* end_of_payload() const { return payload() + payload_size(); }

  bool WriteBool(bool value) { return WriteInt(value ? 1 : 0); }
  bool WriteInt(int value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteUInt32(std::uint32_t value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteString(const std::string& value);
  bool WriteData(const char* data, int length);
  bool WriteBytes(const void* data, int length);

 protected:
  template <typename T>
  T* headerT() { return static_cast<T*>(header_); }
  template <typename T>
  const T* headerT() const { return static_cast<const T*>(header_); }
  // The header read into an aligned copy: a view's header lies wherever the bytes it covers begin
  // (a channel reads one frame right after another), which may suit no wider type than char.
  template <typename T>
  T headerCopy() const {
    T copy {};
    if (header_) std::memcpy(&copy, header_, sizeof(T));
    return copy;
  }

 private:
  static constexpr std::size_t kCapacityReadOnly = static_cast<std::size_t>(-1);
  static constexpr std::size_t kPayloadUnit = 64;

  bool Resize(std::size_t new_capacity);
  void FreeBuffer();

  Header* header_ = nullptr;
  std::size_t header_size_ = sizeof(Header);
  std::size_t capacity_ = 0;  // kCapacityReadOnly for a view
};

}  // namespace base
