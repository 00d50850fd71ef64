#pragma once
// Opening a file that must be a regular one, so that nothing blocks or acts on the way: a FIFO or a
// device of that name would hold the plug-in thread, and with it every export that waits for it.

#include <string>

namespace modhost {

// The file opened for reading when it is a regular one; -1 otherwise, or when it cannot be opened.
// It is checked before it is opened, so that no FIFO or device is ever opened, and again once open,
// since the name may have been given to something else in between. followLastLink false refuses a
// link in the last place.
int OpenRegularFile(const std::string& path, bool followLastLink = true);

}  // namespace modhost
