#pragma once
// The engine's handle on one top-level native window. This form carries what the application object
// relies on: the handle, destroy(), and the reports of creation and destruction that keep the
// application's window set. Showing, geometry and the message adapter build on it.

#include "base/WinTypes.h"
#include "core/KsObject.h"
#include "core/KsRttiObject.h"

class KsWindow : public KsObject, public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  KsWindow();
  // Destroys the native window when it still exists.
  ~KsWindow() override;
  const ClassRecord* classRecord() const override;

  HWND winId() const { return m_window; }
  // DestroyWindow; nothing without a window.
  void destroy();

 protected:
  // Called by the native window code: on WM_CREATE (the window joins the application's set), on
  // WM_DESTROY (it leaves the set; the last one ends the message loop) and after its final message.
  void onCreated(HWND window);
  void onDestroyed();
  void onFinalMessage();

 private:
  HWND m_window = nullptr;
};
