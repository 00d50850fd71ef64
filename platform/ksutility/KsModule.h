#pragma once
// Loaded modules: where the shared object that holds some code lives.

#include <QString>

namespace KsUtility {
namespace system {

// Folder (with a trailing '/') of the program or shared library that contains the address;
// empty when it belongs to none.
QString moduleFolderOf(const void* address);

}  // namespace system
}  // namespace KsUtility
