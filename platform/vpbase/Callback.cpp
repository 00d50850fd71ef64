/*
 * Callback equality needs the same invoker and either the same bound state or bound states that
 * report equal.
 */
#include "vpbase/Callback.h"

namespace base {
namespace internal {

bool CallbackBase::Equals(const CallbackBase& other) const {
  if (bind_state_ == other.bind_state_) return invoke_ == other.invoke_;
  // A null state never matches a non-null one.
  if (!bind_state_ || !other.bind_state_) return false;
  return invoke_ == other.invoke_ && bind_state_->Equals(*other.bind_state_);
}

}  // namespace internal
}  // namespace base
