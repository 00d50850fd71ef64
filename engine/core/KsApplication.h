#pragma once
// The engine's application object: one per process, made before the first engine window. It keeps
// the set of open top-level native windows and runs the message loop until the last of them is
// destroyed. Lives on the user-interface thread.

#include "core/KsMessageLoop.h"
#include "core/KsObject.h"
#include "core/KsPoolAllocator.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"

class KsWindow;

class KsApplication : public KsObject, public KsRttiObject {
 public:
  using WindowSet = KsSharedHolder<KsPoolSet<KsWindow*>>;

  static const ClassRecord* staticClassRecord();
  // Null before the first application object is made and after it is gone.
  static KsApplication* instance();

  KsApplication();
  // Destroys every window still open, then forgets the instance.
  ~KsApplication() override;
  const ClassRecord* classRecord() const override;

  // 0 at once when no window is open; else runs the message loop until WM_QUIT and returns its code.
  int exec();
  void quit();
  // The loop exec() runs, for message filters and idle handlers; null outside exec().
  KsMessageLoop* messageLoop() const { return m_messageLoop; }

  void addWindow(KsWindow* window);
  // The loop ends when the last window leaves.
  void removeWindow(KsWindow* window);
  WindowSet windows() const { return m_windows; }

  // The folder of the program, without a trailing separator.
  const KsString& applicationDir() const { return m_applicationDir; }

 private:
  WindowSet m_windows;
  KsString m_applicationDir;
  KsMessageLoop* m_messageLoop = nullptr;
};
