#pragma once
// The bytes of one message, copied once and shared by every service and task that carries them.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "vpbase/RefCountedThreadSafe.h"

class MessageBuffer : public base::RefCountedThreadSafe<MessageBuffer> {
 public:
  MessageBuffer(const void* data, std::size_t size)
      : bytes_(static_cast<const char*>(data), static_cast<const char*>(data) + (data ? size : 0)) {}
  // Takes bytes that were read off a channel, without copying them again.
  explicit MessageBuffer(std::vector<char>&& bytes) : bytes_(std::move(bytes)) {}

  // Null when empty.
  const char* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  // The send budget's share (see SendBudget). A client's messages made from this buffer carry it
  // until written; the server's copy the bytes and it goes once the control thread has routed the
  // buffer, each recipient's bound counting them instead (see ServerChannel).
  void set_keepalive(std::shared_ptr<const void> keepalive) { keepalive_ = std::move(keepalive); }
  const std::shared_ptr<const void>& keepalive() const { return keepalive_; }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<MessageBuffer>;
  ~MessageBuffer() = default;

  std::vector<char> bytes_;
  std::shared_ptr<const void> keepalive_;
};
