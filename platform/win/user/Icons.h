#pragma once
// Window icons. Linux programs carry no icon resources: a program registers its icons as PNG
// bytes under a module and a numeric id, and LoadIconW finds them there. The program's own icons
// go under a null module, the handle that names the program elsewhere too (GetModuleFileNameW).

#include <cstddef>

#include "base/WinTypes.h"
#include "user/Cursors.h"
#include "user/Window.h"

// The shared icon registered under the module and numeric id (the same handle every time); else
// null with ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadIconW(HINSTANCE module, LPCWSTR name);

namespace winport {

// Registers the PNG for the module and id (a later registration replaces the image; handles stay
// valid). False, with nothing registered, when the bytes are not an image.
bool RegisterIconResource(HINSTANCE module, WORD id, const void* png, std::size_t size);

}  // namespace winport
