/*
 * Bind works out at compile time the callback type it returns. FunctorTraits gives the functor's
 * return type and parameters, with a method's receiver pointer counted first; DropTypeList removes
 * one parameter per bound value, and MakeCallbackType wraps the rest in a Callback. The functor
 * and decayed copies of the bound values live in a counted BindState, and InvokerFor supplies the
 * function that casts that state back and runs it. Wrappers decide how a bound value reaches the
 * call: passed as is, moved out once for Passed, or lent as a raw pointer for Owned.
 */
#pragma once
// Bind(functor, bound...) makes a Callback of the functor's remaining parameters.
// A method's receiver may be bound as a raw pointer, a counted reference (scoped_refptr, which keeps
// the object alive) or a weak pointer: a callback whose weak receiver has died does nothing.
// Passed(unique_ptr) hands ownership to the function on the (single) run and frees it when the
// callback never runs; Owned(pointer) gives the callback the object, deleted with the callback.

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vpbase/Callback.h"
#include "vpbase/WeakPtr.h"

namespace base {
namespace internal {

template <typename... T>
struct TypeList {};

// The primary template ends the recursion, both when N reaches 0 and when the list runs out.
template <std::size_t N, typename List, typename = void>
struct DropTypeList {
  using type = List;
};
// For example, TypeList<C*, int, bool> with one bound value drops C* and leaves TypeList<int,
// bool>, which becomes a Callback taking (int, bool).
template <std::size_t N, typename T, typename... Rest>
struct DropTypeList<N, TypeList<T, Rest...>, std::enable_if_t<(N > 0)>> {
  using type = typename DropTypeList<N - 1, TypeList<Rest...>>::type;
};

template <typename R, typename List>
struct MakeCallbackType;
template <typename R, typename... P>
struct MakeCallbackType<R, TypeList<P...>> {
  using type = Callback<R(P...)>;
};

template <typename F, typename = void>
struct FunctorTraits;
template <typename R, typename... P>
struct FunctorTraits<R (*)(P...)> {
  using ReturnType = R;
  using Params = TypeList<P...>;
  static constexpr bool is_method = false;
};
// Method pointers take the receiver as a leading C* (const C* for const methods), and the first
// bound value fills it.
template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...)> {
  using ReturnType = R;
  using Params = TypeList<C*, P...>;
  static constexpr bool is_method = true;
};
template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...) const> {
  using ReturnType = R;
  using Params = TypeList<const C*, P...>;
  static constexpr bool is_method = true;
};
template <typename Op>
struct CallOperatorTraits;
// The object is itself the functor, so its class is left out of the parameters.
template <typename R, typename C, typename... P>
struct CallOperatorTraits<R (C::*)(P...)> {
  using ReturnType = R;
  using Params = TypeList<P...>;
};
template <typename R, typename C, typename... P>
struct CallOperatorTraits<R (C::*)(P...) const> {
  using ReturnType = R;
  using Params = TypeList<P...>;
};
// Lambdas and other function objects are matched through their operator(), which must be a single
// non-template member for decltype to name it.
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> : CallOperatorTraits<decltype(&F::operator())> {
  static constexpr bool is_method = false;
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
class PassedWrapper {
 public:
  explicit PassedWrapper(T&& scoper) : scoper_(std::move(scoper)) {}
  // Moving out of the mutable member lets a const BindState hand the value over; a second run
  // would get the moved-from value.
  T Take() const { return std::move(scoper_); }

 private:
  mutable T scoper_;
};

template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* object) : object_(object) {}
  T* get() const { return object_.get(); }
  // Equal only when both wrap the same object.
  bool operator==(const OwnedWrapper& other) const { return get() == other.get(); }

 private:
  // Deleted together with the wrapper, that is, when the BindState holding it is destroyed.
  std::unique_ptr<T> object_;
};

// Plain bound values reach the call as const references into the stored tuple.
template <typename T>
const T& Unwrap(const T& value) { return value; }
template <typename T>
T Unwrap(const PassedWrapper<T>& passed) { return passed.Take(); }
template <typename T>
T* Unwrap(const OwnedWrapper<T>& owned) { return owned.get(); }

// Values without an equality compare equal only to themselves (the same bound state).
template <typename T, typename = void>
struct HasEquality : std::false_type {};
template <typename T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

template <typename T>
bool EqualValue(const T& a, const T& b) {
  if constexpr (HasEquality<T>::value) {
    return static_cast<bool>(a == b);
  } else {
    // Without operator==, only the same stored object counts as equal, so two separately bound
    // lambdas never compare equal.
    return &a == &b;
  }
}

template <typename Tuple, std::size_t... I>
bool EqualTuple(const Tuple& a, const Tuple& b, std::index_sequence<I...>) {
  // Starting the fold at true makes states with no bound values compare on the functor alone.
  return (true && ... && EqualValue(std::get<I>(a), std::get<I>(b)));
}

template <typename Functor, typename... Bound>
class BindState final : public BindStateBase {
 public:
  template <typename F, typename... B>
  explicit BindState(F&& functor, B&&... bound)
      : functor_(std::forward<F>(functor)), bound_(std::forward<B>(bound)...) {}

  template <typename R, typename... Unbound>
  R Run(Unbound&&... args) const {
    // R comes from the invoker rather than from the functor, so the callback type fixes the return
    // type.
    return RunImpl<R>(std::index_sequence_for<Bound...>(), std::forward<Unbound>(args)...);
  }

  bool Equals(const BindStateBase& other) const override {
    // A different functor or bound type makes a different BindState type, so the cast fails and
    // the states are unequal.
    auto* same = dynamic_cast<const BindState*>(&other);
    if (!same) return false;
    return EqualValue(functor_, same->functor_) &&
           EqualTuple(bound_, same->bound_, std::index_sequence_for<Bound...>());
  }

 private:
  template <typename R, std::size_t... I, typename... Unbound>
  R RunImpl(std::index_sequence<I...>, Unbound&&... args) const {
    if constexpr (IsWeakReceiver()) {
      static_assert(std::is_void_v<R>, "a callback bound to a weak pointer must return nothing");
      // The weak receiver is tested before the call, and when it is dead nothing runs, which is
      // why only void returns are allowed.
      if (!std::get<0>(bound_)) return;
    }
    // Bound values come first, in the order they were bound, followed by the caller's arguments.
    return std::invoke(functor_, Unwrap(std::get<I>(bound_))..., std::forward<Unbound>(args)...);
  }

  static constexpr bool IsWeakReceiver() {
    // Only a method pointer whose first bound value is a WeakPtr counts; a WeakPtr bound to a free
    // function is passed as an ordinary argument.
    if constexpr (sizeof...(Bound) == 0 || !std::is_member_function_pointer_v<Functor>) {
      return false;
    } else {
      return IsWeakPtr<std::tuple_element_t<0, std::tuple<Bound...>>>::value;
    }
  }

  Functor functor_;
  std::tuple<Bound...> bound_;
};

template <typename State, typename R, typename... Args>
R InvokeBindState(const BindStateBase* state, Args&&... args) {
  // The static_cast holds because Bind pairs each State only with its own invoker.
  return static_cast<const State*>(state)->template Run<R>(std::forward<Args>(args)...);
}

template <typename State, typename R, typename List>
struct InvokerFor;
template <typename State, typename R, typename... Args>
struct InvokerFor<State, R, TypeList<Args...>> {
  // One function pointer for each State and remaining parameter list, stored in the Callback next
  // to the state.
  static constexpr auto value = &InvokeBindState<State, R, Args...>;
};

}  // namespace internal

template <typename T>
internal::PassedWrapper<T> Passed(T&& scoper) {
  // The value is moved in at once, so the caller's unique_ptr is empty after the call.
  return internal::PassedWrapper<T>(std::move(scoper));
}

template <typename T>
internal::OwnedWrapper<T> Owned(T* object) {
  // Takes ownership of the raw pointer, so the caller must not delete it.
  return internal::OwnedWrapper<T>(object);
}

template <typename Functor, typename... Bound>
auto Bind(Functor&& functor, Bound&&... bound) {
  using FunctorType = std::decay_t<Functor>;
  using Traits = internal::FunctorTraits<FunctorType>;
  using R = typename Traits::ReturnType;
  using Remaining = typename internal::DropTypeList<sizeof...(Bound), typename Traits::Params>::type;
  using CallbackType = typename internal::MakeCallbackType<R, Remaining>::type;
  using State = internal::BindState<FunctorType, std::decay_t<Bound>...>;

  // Copies of the returned Callback share this counted state, so the functor and bound values live
  // until the last copy is gone.
  scoped_refptr<internal::BindStateBase> state(
      new State(std::forward<Functor>(functor), std::forward<Bound>(bound)...));
  return CallbackType(std::move(state), internal::InvokerFor<State, R, Remaining>::value);
}

}  // namespace base
