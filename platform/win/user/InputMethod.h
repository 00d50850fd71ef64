#pragma once
// Input methods per window (imm32). Every window starts with the default input context, so input
// methods compose text for it (committed text comes as WM_CHAR); a window whose context is taken
// away gets plain keys only.

#include "base/WinTypes.h"

struct HIMC__;
using HIMC = HIMC__*;

// NULL detaches the window's context (input methods off for it); any other context gives it the
// default one back. Returns the context it had (NULL when detached); NULL for an unknown window.
HIMC ImmAssociateContext(HWND window, HIMC context);

namespace winport {

// Whether input methods may compose text for the window.
bool InputMethodEnabled(HWND window);

}  // namespace winport
