#pragma once
// Whether a folder may be emptied by a removal, and the folder itself, opened by that check. The
// folder to remove comes from the command line ("-path") or from where the program was started, so
// it is checked before anything is copied or deleted: a mistake must not empty the user's home, the
// system or the whole disk.
//
// The check reaches the folder one name at a time from "/" without following a link, and the
// removal then works through the folder it opened, never through its path again: a folder above it
// swapped for a link meanwhile changes nothing. Every folder on the way must be root's or the user's
// own, and writable by no other user (root's sticky folders such as /tmp excepted): another user
// could otherwise swap one of them before the check, between two runs of the uninstaller.

#include <sys/types.h>

#include <string>

#include "base/ScopedFd.h"

// A checked folder, held open from its check to the end of the removal.
struct RemovalFolder {
  winport::ScopedFd folder;  // open for listing
  winport::ScopedFd parent;  // the folder above it, where it is removed at the end
  std::string name;          // its name in `parent`
  dev_t device = 0;
  ino_t inode = 0;
  std::u16string path;  // its path with a closing "/", for the log and the reports only

  explicit operator bool() const { return static_cast<bool>(folder); }
  // Whether `name` in `parent` still names this very folder.
  bool stillNamed() const;
};

// Refuses, with the reason, a path that is not the folder's own name (not absolute, with a "." or
// ".." component, a doubled "/", or a link in any component), that does not exist or is not a
// folder, that lies in a folder of another user or one that other users can write, that is "/" or a
// top-level folder, a system folder or a folder inside or holding one, a folder of another user or
// one that other users can write, or $HOME, the application-data folder or a folder that holds
// either. Returns an empty text when the folder may be removed, and then sets `folder`.
std::u16string openRemovalFolder(const std::u16string& path, RemovalFolder& folder);

// The same check without keeping the folder open; `canonical` gets its path with a closing "/".
std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical);
