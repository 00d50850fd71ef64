#pragma once
// The template base of webpane's dispatch objects that page script or the control call by name:
// the COM layer's IUnknown and type-information part over the object's dispatch interface.

#include "com/DispatchImpl.h"

template <typename Interface, const IID* InterfaceId>
using VPExtenalDispatchImpl = winport::DispatchImpl<Interface, InterfaceId>;
