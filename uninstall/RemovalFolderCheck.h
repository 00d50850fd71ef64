#pragma once
// Whether a folder may be emptied by a removal. The folder to remove comes from the command line
// ("-path") or from where the program was started, so it is checked before anything is copied or
// deleted: a mistake must not empty the user's home or the whole disk.

#include <string>

// Refuses, with the reason, a path that is not absolute, does not exist, is not a folder, is a
// symbolic link, is "/" or a top-level folder, or is $HOME, the application-data folder or a folder
// that holds either. Returns an empty text when the folder may be removed and then sets `canonical`
// to its canonical path with a closing "/".
std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical);
