#pragma once
// Owner of one handle: closes it when the owner goes or takes another, once; a move hands it on.
// For code that would otherwise close by hand on every path out.

#include <utility>

#include "base/HandleTable.h"
#include "base/WinTypes.h"

namespace winport {

// Close: the call that closes this kind of handle (CloseHandle, InternetCloseHandle, ...). Both
// nullptr and INVALID_HANDLE_VALUE mean "no handle", as the calls that make handles report failure
// with one or the other.
template <BOOL (*Close)(HANDLE)>
class BasicScopedHandle {
 public:
  BasicScopedHandle() = default;
  explicit BasicScopedHandle(HANDLE handle) : m_handle(handle) {}
  ~BasicScopedHandle() { reset(); }
  BasicScopedHandle(BasicScopedHandle&& other) noexcept : m_handle(other.release()) {}
  BasicScopedHandle& operator=(BasicScopedHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  BasicScopedHandle(const BasicScopedHandle&) = delete;
  BasicScopedHandle& operator=(const BasicScopedHandle&) = delete;

  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return valid(); }

  // Gives the handle up without closing it.
  HANDLE release() { return std::exchange(m_handle, nullptr); }
  // Closes the handle held (if any) and holds `handle` instead.
  void reset(HANDLE handle = nullptr) {
    if (handle == m_handle) return;
    if (valid()) Close(m_handle);
    m_handle = handle;
  }

 private:
  HANDLE m_handle { nullptr };
};

using ScopedHandle = BasicScopedHandle<CloseHandle>;

}  // namespace winport
