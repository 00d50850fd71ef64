#pragma once
// The shell's special folders, on the XDG folders:
//   CSIDL_APPDATA           $XDG_DATA_HOME, else $HOME/.local/share
//   CSIDL_DESKTOPDIRECTORY  $XDG_DESKTOP_DIR, else $HOME/Desktop
//   CSIDL_STARTMENU         <application data>/applications
//   CSIDL_PROGRAMS          <application data>/applications/Programs
// A folder that does not resolve (no absolute HOME, a relative XDG value is ignored as the XDG rules
// say) is a failure: never the current folder or "/". Paths use "/" and carry no closing separator.

#include "base/WinTypes.h"

constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_STARTMENU = 0x000B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// An item list names a folder; here it carries the folder's path.
struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// `path` holds MAX_PATH units; `create` makes the folder when it is missing.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* result);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
void ILFree(PIDLIST_ABSOLUTE list);
void CoTaskMemFree(void* memory);

// Makes the folder and every missing folder above it. ERROR_SUCCESS, ERROR_ALREADY_EXISTS when it was
// there, ERROR_PATH_NOT_FOUND for an empty or relative path, ERROR_ACCESS_DENIED when it cannot be made.
int SHCreateDirectory(HWND owner, LPCWSTR path);
BOOL PathFileExistsW(LPCWSTR path);
