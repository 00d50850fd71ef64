#pragma once
// The system cursors and the cursor of the process. Cursors are the system's shared ones, loaded by
// their numeric id and shown as the matching Qt cursor shape over the GUI thread's windows.

#include <functional>

#include "base/WinTypes.h"
#include "user/Window.h"

constexpr WORD IDC_ARROW = 32512;
constexpr WORD IDC_IBEAM = 32513;
constexpr WORD IDC_WAIT = 32514;
constexpr WORD IDC_CROSS = 32515;
constexpr WORD IDC_UPARROW = 32516;
constexpr WORD IDC_SIZENWSE = 32642;
constexpr WORD IDC_SIZENESW = 32643;
constexpr WORD IDC_SIZEWE = 32644;
constexpr WORD IDC_SIZENS = 32645;
constexpr WORD IDC_SIZEALL = 32646;
constexpr WORD IDC_NO = 32648;
constexpr WORD IDC_HAND = 32649;
constexpr WORD IDC_APPSTARTING = 32650;
constexpr WORD IDC_HELP = 32651;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_SHARED = 0x00008000;

// A resource named by number in place of a name.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

// System cursors only: no module, a numeric IDC_* id, IMAGE_CURSOR; the same shared handle every
// time (sizes and flags are not used). Anything else: null with ERROR_RESOURCE_NAME_NOT_FOUND, or
// ERROR_NOT_SUPPORTED for another image type.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);

// Makes the cursor current (null hides it) and returns the previous one. The current cursor is the
// process's, as the screen has one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

namespace winport {

// Tests: called with the cursor of every SetCursor call; an empty function removes the hook.
void SetCursorHookForTesting(std::function<void(HCURSOR)> hook);

}  // namespace winport
