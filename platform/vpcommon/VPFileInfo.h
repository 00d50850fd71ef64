#pragma once
// Version numbers of a program. Linux programs carry none, so they come from a text file beside the
// program, "<program>.version", whose first line is the file version "a.b.c.d" and whose optional
// second line is the product version (the file version when absent). For the running program the
// environment variable VPCOMMON_HOST_VERSION ("a.b.c.d") comes first.

#include "base/WinTypes.h"

namespace vp {

class VPFileInfo {
 public:
  // Each output holds two 16-bit numbers, high word first: file version (a.b, c.d), then product
  // version (a.b, c.d). False when there is no version or it does not read as four numbers of 16 bits.
  static bool GetFileVersion(const char16_t* path, DWORD* fileVersionMs, DWORD* fileVersionLs,
                             DWORD* productVersionMs, DWORD* productVersionLs);
};

}  // namespace vp
