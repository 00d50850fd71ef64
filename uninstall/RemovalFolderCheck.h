#pragma once
// Whether a folder may be emptied by a removal. The folder to remove comes from the command line
// ("-path") or from where the program was started, so it is checked before anything is copied or
// deleted: a mistake must not empty the user's home, the system or the whole disk.

#include <string>

// Refuses, with the reason, a path that is not the folder's own name (not absolute, with a "." or
// ".." component, or with a link in any component), that does not exist or is not a folder, that is
// "/" or a top-level folder, a system folder or a folder inside or holding one, a folder of another
// user, or $HOME, the application-data folder or a folder that holds either. Returns an empty text
// when the folder may be removed and then sets `canonical` to the path with a closing "/".
std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical);
