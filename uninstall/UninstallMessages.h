#pragma once
// The private window messages through which the worker threads reach the uninstaller's windows.

#include "user/Messages.h"

// To the prompt window: switch to the retry form and show the window again.
constexpr UINT WM_UNINSTALL_RETRY = WM_USER + 200;
// To the progress window: wParam a new std::u16string (the step's text), lParam a new double
// (steps done / total); see ProgressPayloads.
constexpr UINT WM_UNINSTALL_PROGRESS = WM_USER + 201;
// To the prompt window: close.
constexpr UINT WM_UNINSTALL_CLOSE_PROMPT = WM_USER + 202;
// To the progress window: the removal has ended.
constexpr UINT WM_UNINSTALL_FINISHED = WM_USER + 203;
// To the progress window, before WM_UNINSTALL_FINISHED, once for each thing the removal left:
// wParam a new std::u16string (its path), lParam a new double (how many things were left in all);
// see ProgressPayloads.
constexpr UINT WM_UNINSTALL_LEFT = WM_USER + 204;
