#pragma once
// Qt and QtWebKit make statics of their own as a thread makes its first page and its first dialog
// window, and a process's exit destroys statics in the reverse order of their making. Code that must
// take its pages down at exit before those statics go calls this first, then registers its exit
// handler: the handler then runs before their destructors, however many pages and dialogs come
// later. On the thread of the process's QApplication.

namespace webcontrol {

// Makes a page and a dialog window (never shown) and drops them.
void MakePageStatics();

}  // namespace webcontrol
