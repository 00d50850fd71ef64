#pragma once
// Timers that call a callback on the thread that started them, from its message loop (thread timers
// of the window system with a timer procedure).

#include "base/WinTypes.h"
#include "vpcommon/ui/VPCallback.h"

// Calls `callback` every `ms` milliseconds, or once when `repeat` is false; the timer's id, 0 when
// it cannot start (a null callback included).
UINT_PTR vp_timer_start(UINT ms, const vp::VPCallback<void()>& callback, bool repeat);
// Stops the timer; false for an id that runs no timer (a one-shot timer that fired included).
bool vp_timer_stop(UINT_PTR id);
