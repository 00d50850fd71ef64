/*
 * GetRef makes the shared flag on first use. Invalidate marks it dead and drops it, so later refs
 * get a fresh flag.
 */
#include "vpbase/WeakPtr.h"

namespace base {
namespace internal {

WeakReference WeakReferenceOwner::GetRef() const {
  if (!flag_) flag_ = MakeRefCounted<WeakReference::Flag>();
  return WeakReference(flag_.get());
}

void WeakReferenceOwner::Invalidate() {
  if (!flag_) return;
  flag_->Invalidate();
  flag_ = nullptr;
}

}  // namespace internal
}  // namespace base
