#pragma once
// Where the running program lives, as a plain folder and as the file URLs of the default aliases.

#include "core/KsString.h"

// The folder of the program: the text before the last '/' or '\' of its full path (the whole path
// when it has neither). Computed once, kept for the process.
const KsString& applicationDirPath();

// "file:///" and the program's folder, '/' separators, no trailing '/'; empty when the program's
// path is unknown.
KsString moduleDirectoryUrl();

// "file:///" and the application's root: the parent of the program's folder when that folder's
// name is a prefix (up to 5 letters, any case) of a build folder name, "Win32", "Debug" or
// "Release", else the program's folder itself. Empty when the program's path is unknown.
KsString applicationRootUrl();
// The same for a given program path.
KsString applicationRootUrlFor(const KsString& programPath);
