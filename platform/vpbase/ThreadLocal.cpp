/*
 * Maps thread-local slots onto pthread keys.
 */
#include "vpbase/ThreadLocal.h"

#include "vpbase/Logging.h"

namespace base {
namespace internal {

bool ThreadLocalPlatform::AllocateSlot(SlotType* slot) {
  // With no destructor, a value left in the slot is not freed when its thread exits.
  int error = pthread_key_create(slot, nullptr);
  if (error != 0) LOG(ERROR) << "pthread_key_create failed: " << error;
  return error == 0;
}

void ThreadLocalPlatform::FreeSlot(SlotType slot) { pthread_key_delete(slot); }

void* ThreadLocalPlatform::GetValueFromSlot(SlotType slot) { return pthread_getspecific(slot); }

void ThreadLocalPlatform::SetValueInSlot(SlotType slot, void* value) { pthread_setspecific(slot, value); }

}  // namespace internal
}  // namespace base
