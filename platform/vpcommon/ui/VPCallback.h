#pragma once
// A callback: an object and one of its member functions, called later with the arguments of the
// signature. Copies call the same object; the object must outlive every call. An empty callback
// does nothing and gives a value-initialised result.

#include <functional>
#include <utility>

namespace vp {

template <typename Signature>
class VPCallback;

template <typename R, typename... Args>
class VPCallback<R(Args...)> {
 public:
  VPCallback() = default;
  template <class T>
  VPCallback(T* object, R (T::*method)(Args...))
      : m_object(object), m_call([object, method](Args... args) { return (object->*method)(std::forward<Args>(args)...); }) {}

  bool isEmpty() const { return m_object == nullptr; }
  const void* object() const { return m_object; }

  R operator()(Args... args) const {
    if (isEmpty()) return R();
    return m_call(std::forward<Args>(args)...);
  }

 private:
  const void* m_object = nullptr;
  std::function<R(Args...)> m_call;
};

}  // namespace vp
