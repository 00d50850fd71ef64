#pragma once
// The caller's side of the wide string sink.

#include "stringarg/IVPStringArgW.h"
#include "stringarg/VPStringArgT.h"

namespace vp {

using VPStringArgRefW = VPStringArgRefT<IVPStringArgW, char16_t>;
using VPStringArgW = VPStringArgT<IVPStringArgW, char16_t>;

}  // namespace vp
