#pragma once
// The caller's side of the 8-bit string sink (JSON text, plug-in ids).

#include "stringarg/IVPStringArgA.h"
#include "stringarg/VPStringArgT.h"

namespace vp {

using VPStringArgRefA = VPStringArgRefT<IVPStringArgA, char>;
using VPStringArgA = VPStringArgT<IVPStringArgA, char>;

}  // namespace vp
