#include "vpbase/RefCountedThreadSafe.h"

namespace base {
namespace subtle {

bool RefCountedThreadSafeBase::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

void RefCountedThreadSafeBase::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

bool RefCountedThreadSafeBase::Release() const {
  // acq_rel: every write made through other references happens before the destruction.
  return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace subtle
}  // namespace base
