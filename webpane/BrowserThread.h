#pragma once
// Thread 1 (WEB_BROWSER_THREAD), shared by webpane's own-thread browsers. The first one starts it
// with webpane's pump; when the thread finds no application in the process it makes it and becomes
// the process's GUI thread for good. After the last browser the thread stops, unless it owns the
// application (which cannot move to another thread): then it stays for later browsers, and at exit
// drops its pages and the application before static destructors run.

class VPWebBrowserImpl;

class BrowserThread {
 public:
  // A new own-thread browser; false when thread 1 cannot run.
  static bool Acquire();
  // An own-thread browser is gone.
  static void Release();

  // A page was made (or showed a dialog) on the calling thread. On thread 1 the exit handler is
  // registered again: the page's libraries make statics of their own as the first pages and
  // dialogs come, and the handler must run before those are destroyed.
  static void PageMade();

  // The pages to drop at exit: the implementations of the own-thread browsers alive.
  static void Register(VPWebBrowserImpl* browser);
  static void Unregister(VPWebBrowserImpl* browser);
};
