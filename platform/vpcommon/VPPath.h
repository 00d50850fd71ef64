#pragma once
// Where the running host program lives.

#include "stringarg/IVPStringArgW.h"

namespace vp {

class VPPath {
 public:
  // The full path of the running program's executable; false when it cannot be read.
  static bool getAppPath(IVPStringArgW* path);
};

}  // namespace vp
