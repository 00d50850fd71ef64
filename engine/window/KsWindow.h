#pragma once
// The engine's handle on one top-level native window. The window is made on the first show, with
// the engine's window class, and reports its creation and destruction through the three signals;
// the application object counts it meanwhile and ends its loop when the last one goes. After the
// window is gone a later show makes a new one. Lives on the user-interface thread.

#include "base/WinTypes.h"
#include "core/KsObject.h"
#include "core/KsRttiObject.h"
#include "core/KsSignal.h"
#include "core/KsString.h"
#include "core/KsTrackable.h"
#include "scene/KsGeometry.h"

class KsNativeWindow;

class KsWindow : public KsObject, public KsRttiObject, public KsTrackable {
 public:
  static const ClassRecord* staticClassRecord();

  KsWindow();
  // Stops the window's events to its owner item, then destroys the window with the signals still
  // connected: `destroyed` is emitted and the application forgets the window.
  ~KsWindow() override;
  const ClassRecord* classRecord() const override;

  KsSignal<> created;
  KsSignal<> destroyed;
  KsSignal<> finalMessage;

  // Makes the window when there is none (then: class cursor cleared, cursor shape reset, files
  // accepted, adapter attached, `rect` applied), tells the adapter and shows it with the command.
  void show(int showCommand, const KsRect& rect);
  // Moves and sizes the window to the rectangle (inclusive edges) unless it is there already.
  void setGeometry(const KsRect& rect);
  // Kept for the window; set on it when it exists (a window made later starts without it).
  void setTitle(const KsString& title);
  // The program's icon with this id (see LoadIconW) as the window's big icon; nothing without a window.
  void setIcon(int resourceId);
  // Centres the window on `other`, else on its owner, else on its monitor's work area, and keeps it
  // inside that monitor's work area; position only. Other windows that are hidden or minimised
  // do not count. Nothing without a window.
  void centerOn(HWND other);
  KsSize clientSize() const;
  int width() const { return clientSize().width; }
  int height() const { return clientSize().height; }
  // The window handle, null without a window.
  HWND winId() const;
  void destroy();
  void setOwnerItem(KsRttiObject* item);
  KsRttiObject* ownerItem() const { return m_ownerItem; }
  void invalidate(const KsRect& rect);
  // The native window object; null after the window has gone and before the next show.
  KsNativeWindow* nativeWindow() const { return m_native; }

 private:
  void makeNativeWindow();
  void onCreated();
  void onDestroyed();
  void onFinalMessage();

  KsNativeWindow* m_native = nullptr;  // owned until its window exists; then it deletes itself
  KsRttiObject* m_ownerItem = nullptr;
};
