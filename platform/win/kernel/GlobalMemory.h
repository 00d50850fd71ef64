#pragma once
// Global memory blocks as the engine hands image bytes to a COM stream: fixed blocks only, whose
// handle is the address of the memory. Blocks are tracked, so a stale or foreign handle is refused.

#include "base/WinTypes.h"

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null with ERROR_INVALID_PARAMETER for any flag but GMEM_ZEROINIT (moveable blocks are not kept),
// with ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had. A block of 0 bytes is a valid block.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the handle itself, with ERROR_INVALID_HANDLE, for one that is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);
// The size asked for at allocation; 0 with ERROR_INVALID_HANDLE for one that is not a live block.
SIZE_T GlobalSize(HGLOBAL block);
