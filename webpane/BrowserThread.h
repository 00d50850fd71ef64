#pragma once
// Thread 1 (WEB_BROWSER_THREAD), shared by webpane's own-thread browsers. The first one starts it
// with webpane's pump; when the thread finds no application in the process it makes it and becomes
// the process's GUI thread for good. After the last browser the thread stops, unless it owns the
// application (which cannot move to another thread): then it stays for later browsers, and at exit
// drops its pages and the application before static destructors run. Its exit handler is
// registered once per process, after the statics that pages and their dialogs make: the thread
// makes those as it starts.

class VPWebBrowserImpl;

class BrowserThread {
 public:
  // A new own-thread browser; false when thread 1 cannot run.
  static bool Acquire();
  // An own-thread browser is gone.
  static void Release();

  // The pages to drop at exit: the implementations of the own-thread browsers alive.
  static void Register(VPWebBrowserImpl* browser);
  static void Unregister(VPWebBrowserImpl* browser);
};
