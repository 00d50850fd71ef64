#pragma once
// Binds a skinned window (Base: VPDUIWindow or a class built on it) to a plain window object, so
// that a window class can use the window handle, a message map and the skinned window's view
// events together. Initialised with a manager, the object is its own sink and message map; the
// handle field follows the window's creation and destruction. Derived classes handle their own
// messages and events first and hand the rest to this default handling. GUI thread only.

#include "atl/WindowImpl.h"
#include "vpuifrm/VPDUIWindow.h"

template <class Derived, class Base>
class PanekitWindowExT : public ATL::CWindowImplRoot<ATL::CWindow>, public Base, public IVPDUIFrameEvent {
 public:
  using Base::initWindow;

  ~PanekitWindowExT() override {
    // The thunk goes before the skinned window does.
    ATL::thunks::UnbindObject(this);
  }

  bool initWindow(unsigned manager) { return Base::initWindow(manager, this, this); }

  BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) override { return FALSE; }

  int onEvent(vp::dui::VPDUIView, VPEventContainerArgs* args, vp::dui::VPDUIFrame*) override {
    if (args->eventType != vp::dui::kEventKindView) return -1;
    if (args->eventCode == vp::dui::kEventCreated) {
      m_hWnd = Base::getHWND();
      return 0;
    }
    if (args->eventCode == vp::dui::kEventDestroyed) {
      m_hWnd = nullptr;
      return 0;
    }
    return -1;
  }

  int onDraw(vp::dui::VPDUIView, VPEventContainerArgs*) override { return -1; }
};
