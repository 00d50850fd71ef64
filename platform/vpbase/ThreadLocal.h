#pragma once
// Thread-local slots: each thread sees its own value of the slot, null until it sets one.

#include <pthread.h>

namespace base {
namespace internal {

class ThreadLocalPlatform {
 public:
  using SlotType = pthread_key_t;
  static bool AllocateSlot(SlotType* slot);
  static void FreeSlot(SlotType slot);
  static void* GetValueFromSlot(SlotType slot);
  static void SetValueInSlot(SlotType slot, void* value);
};

}  // namespace internal

template <typename T>
class ThreadLocalPointer {
 public:
  ThreadLocalPointer() { internal::ThreadLocalPlatform::AllocateSlot(&slot_); }
  ~ThreadLocalPointer() { internal::ThreadLocalPlatform::FreeSlot(slot_); }
  ThreadLocalPointer(const ThreadLocalPointer&) = delete;
  ThreadLocalPointer& operator=(const ThreadLocalPointer&) = delete;

  T* Get() const { return static_cast<T*>(internal::ThreadLocalPlatform::GetValueFromSlot(slot_)); }
  void Set(T* value) { internal::ThreadLocalPlatform::SetValueInSlot(slot_, value); }

 private:
  internal::ThreadLocalPlatform::SlotType slot_;
};

}  // namespace base
