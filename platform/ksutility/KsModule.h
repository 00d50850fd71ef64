#pragma once
// Loaded modules: where the shared object that holds some code lives, and loading a library by
// its full path.

#include <QString>

namespace KsUtility {
namespace system {

// Folder (with a trailing '/') of the program or shared library that contains the address;
// empty when it belongs to none.
QString moduleFolderOf(const void* address);

// Loads the library at an absolute path (never searched for); null when the path is relative or
// the library does not load. Libraries stay loaded until the process ends.
void* loadLibraryEx(const QString& absolutePath);

// The address of an exported name of a loaded library; null when it has none.
void* getProcAddress(void* library, const char* name);

}  // namespace system
}  // namespace KsUtility
