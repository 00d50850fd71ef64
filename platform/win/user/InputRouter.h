#pragma once
// Turns recorded input into the message the owning thread retrieves. Mouse input goes to the
// capture window as a client message, else to the window under the pointer after WM_NCHITTEST and
// WM_SETCURSOR: the client message for HTCLIENT, the WM_NC* one (hit-test code in wParam, screen
// point) for any other code. A press activates its top-level window. Client double clicks need
// CS_DBLCLKS; non-client ones come always (second press on the same window and area within Qt's
// double-click interval and the 4 x 4 pixel square around the first). Keys go to the focus window,
// else to the active window as WM_SYSKEY*. Runs on the owning thread, window procedures included.
// Internal to the window system.

#include <optional>

#include "user/InputState.h"
#include "user/Messages.h"
#include "user/RawInput.h"

namespace winport {

// Nothing when the input reaches no window (or made no message, as a restore does).
std::optional<MSG> RouteInput(const RawInput& input, InputState& state);

}  // namespace winport
