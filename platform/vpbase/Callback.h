#pragma once
// Callbacks: a function, method or callable with some of its arguments bound (see Bind.h). Two
// callbacks are equal when they run the same function with equal bound values; that is how a
// listener is found again in a list.

#include <type_traits>
#include <utility>

#include "vpbase/RefCountedThreadSafe.h"

namespace base {
namespace internal {

class BindStateBase : public RefCountedThreadSafe<BindStateBase> {
 public:
  virtual bool Equals(const BindStateBase& other) const = 0;

 protected:
  friend struct DefaultRefCountedThreadSafeTraits<BindStateBase>;
  BindStateBase() = default;
  virtual ~BindStateBase() = default;
};

class CallbackBase {
 public:
  bool is_null() const { return !bind_state_; }
  void Reset() {
    bind_state_ = nullptr;
    invoke_ = nullptr;
  }
  bool Equals(const CallbackBase& other) const;

 protected:
  using InvokeFuncStorage = void (*)();

  CallbackBase() = default;
  CallbackBase(scoped_refptr<BindStateBase> state, InvokeFuncStorage invoke)
      : bind_state_(std::move(state)), invoke_(invoke) {}

  scoped_refptr<BindStateBase> bind_state_;
  InvokeFuncStorage invoke_ = nullptr;
};

inline bool operator==(const CallbackBase& a, const CallbackBase& b) { return a.Equals(b); }
inline bool operator!=(const CallbackBase& a, const CallbackBase& b) { return !a.Equals(b); }

}  // namespace internal

template <typename Signature>
class Callback;

template <typename R, typename... Args>
class Callback<R(Args...)> : public internal::CallbackBase {
 public:
  using RunType = R(Args...);
  using Invoker = R (*)(const internal::BindStateBase*, Args&&...);

  Callback() = default;
  Callback(scoped_refptr<internal::BindStateBase> state, Invoker invoke)
      : CallbackBase(std::move(state), reinterpret_cast<InvokeFuncStorage>(invoke)) {}

  R Run(Args... args) const {
    auto invoke = reinterpret_cast<Invoker>(invoke_);
    return invoke(bind_state_.get(), std::forward<Args>(args)...);
  }
};

using Closure = Callback<void()>;

}  // namespace base
