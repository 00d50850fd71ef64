/*
 * Keeps one flag per window in the window table that records whether its input context was taken
 * away. ImmAssociateContext flips the flag and InputMethodEnabled reads it, handing out a single
 * default context.
 */
#include "user/InputMethod.h"

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/WindowTable.h"

namespace {

// There is one context, the default one every window has.
HIMC const kDefaultContext = reinterpret_cast<HIMC>(1);

}  // namespace

HIMC ImmAssociateContext(HWND window, HIMC context) {
  bool wasOff = false;
  const bool known = winport::WindowTable::instance().update(window, [&](winport::WindowData& data) {
    wasOff = data.inputMethodOff;
    data.inputMethodOff = context == nullptr;
  });
  if (!known) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The previous flag decides the result, so detaching a window twice returns null the second
  // time.
  return wasOff ? nullptr : kDefaultContext;
}

namespace winport {

bool InputMethodEnabled(HWND window) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  return data && !data->inputMethodOff;
}

}  // namespace winport
