/*
 * Binds each window to one host object through a process-wide map guarded by a mutex, and routes
 * the window's messages to that host. Attach records a host that carries the window's reference,
 * and Find hands one out with an added reference. ClassProc serves "AtlAxWin90" windows and
 * attaches on WM_CREATE; SubclassProc serves caller windows that AtlAxCreateControlEx subclassed.
 * Both pass messages to handle, which sizes the control, forwards keys, closes the control on
 * WM_DESTROY and calls detach on WM_NCDESTROY. detach drops the map entry, restores any replaced
 * procedure and releases the window's reference, so the host is deleted once no caller holds it.
 */
#include "AxHostWindow.h"

#include <map>
#include <mutex>

#include "ComPtr.h"
#include "com/ClassRegistry.h"
#include "user/Placement.h"
#include "user/Window.h"

namespace atl {

namespace {

// Guards only the map; no host method is called while it is held.
std::mutex g_lock;
std::map<HWND, AxHostWindow*>& Hosts() {
  static auto* hosts = new std::map<HWND, AxHostWindow*>();  // never destroyed: windows may outlive statics
  return *hosts;
}

// True when `window` is `ancestor` or lies inside it.
bool IsWithin(HWND window, HWND ancestor) {
  // The walk stops at a null parent, so a null `ancestor` never matches and gives false.
  for (HWND current = window; current != nullptr; current = GetParent(current)) {
    if (current == ancestor) return true;
  }
  return false;
}

}  // namespace

AxHostWindow* AxHostWindow::Attach(HWND window, WNDPROC original) {
  // detach's Release pairs with the reference this object starts with; the map entry itself holds
  // none.
  auto* host = new AxHostWindow(window, original);  // the window's reference
  std::lock_guard<std::mutex> hold(g_lock);
  Hosts()[window] = host;
  return host;
}

AxHostWindow* AxHostWindow::Find(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Hosts().find(window);
  if (found == Hosts().end()) return nullptr;
  // The AddRef happens under the lock. detach erases the entry under the same lock before it
  // releases, so a host found here cannot be deleted between the lookup and the AddRef.
  found->second->AddRef();
  return found->second;
}

LRESULT AxHostWindow::ClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The host appears only at WM_CREATE, so WM_NCCREATE and earlier messages find none and get
  // DefWindowProcW; the host then sees WM_CREATE itself.
  if (message == WM_CREATE) Attach(window, nullptr);
  CComPtr<AxHostWindow> host;
  // Takes over Find's reference, which keeps the host alive while handle runs even if WM_NCDESTROY
  // drops the window's reference; it is released on return.
  host.Attach(Find(window));
  LRESULT result = 0;
  if (host != nullptr && host->handle(message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT AxHostWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CComPtr<AxHostWindow> host;
  host.Attach(Find(window));
  // With no host, the replaced procedure is unknown, so only the default handling is left.
  if (host == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // Read before handle runs, so the message still reaches the saved procedure after detach may
  // have restored it.
  const WNDPROC original = host->m_original;
  LRESULT result = 0;
  if (host->handle(message, wParam, lParam, &result)) return result;
  return original(window, message, wParam, lParam);
}

AxHostWindow::~AxHostWindow() {
  // Normally WM_DESTROY already closed the control; this covers a host whose window never got that
  // far.
  closeControl();
  if (m_uiHandler != nullptr) m_uiHandler->Release();
  if (m_externalDispatch != nullptr) m_externalDispatch->Release();
}

bool AxHostWindow::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SIZE:
      // The client size: for 300x150 the lParam is 0x0096012C, giving width 0x12C = 300 and height
      // 0x96 = 150.
      sizeControl(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
      return false;  // the window's own procedure sees it too
    // Always taken: the result is 1 when the control translated the message and 0 otherwise.
    case WM_FORWARDMSG:
      *result = forwardMessage(reinterpret_cast<MSG*>(lParam));
      return true;
    case WM_DESTROY:
      // Closed while the window and its children still exist; returning false lets the window's
      // own procedure see WM_DESTROY too.
      closeControl();
      return false;
    case WM_NCDESTROY:
      if (m_original != nullptr) {
        // The window's own procedure ends first; the host lets go after it.
        *result = m_original(m_window, message, wParam, lParam);
        detach();
        // Returning true keeps SubclassProc from calling the original procedure a second time.
        return true;
      }
      // An "AtlAxWin90" window: ClassProc then gives WM_NCDESTROY to DefWindowProcW.
      detach();
      return false;
    default:
      (void)wParam;
      return false;
  }
}

void AxHostWindow::detach() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Erased first, so from here on Find returns null for this window.
    Hosts().erase(m_window);
  }
  if (m_original != nullptr && IsWindow(m_window)) {
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_original));
  }
  // This may delete the host only when no other reference is left. ClassProc and SubclassProc hold
  // one through their CComPtr, so the deletion happens after handle returns.
  Release();  // the window's reference
}

HRESULT AxHostWindow::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown answers with the IAxWinHostWindow base, the same pointer AtlAxGetHost hands out.
  if (iid == IID_IUnknown || iid == IID_IAxWinHostWindow) {
    *object = static_cast<IAxWinHostWindow*>(this);
  } else if (iid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IDocHostUIHandlerDispatch && m_uiHandler != nullptr) {
    // The control reaches the external UI handler through its site.
    return m_uiHandler->QueryInterface(iid, object);
  } else {
    return E_NOINTERFACE;
  }
  // Only the host's own interfaces get this AddRef; the delegated handler adds its own reference.
  AddRef();
  return S_OK;
}

ULONG AxHostWindow::AddRef() { return m_count.increment(); }

ULONG AxHostWindow::Release() {
  const ULONG left = m_count.decrement();
  // Deletes the object at zero; `left` is a local copy, so returning it after the delete is fine.
  if (left == 0) delete this;
  return left;
}

HRESULT AxHostWindow::CreateControl(LPCOLESTR name, HWND window, IStream* stream) {
  return CreateControlEx(name, window, stream, nullptr, IID_NULL, nullptr);
}

HRESULT AxHostWindow::CreateControlEx(LPCOLESTR name, HWND window, IStream*, IUnknown** control, REFIID adviseId,
                                      IUnknown* adviseSink) {
  // Cleared first, so the caller sees null on every failure.
  if (control != nullptr) *control = nullptr;
  if (name == nullptr) return E_INVALIDARG;
  if (window != m_window) return E_INVALIDARG;
  // Only a plain creation, with IID_NULL and no sink, is supported.
  if (adviseId != IID_NULL || adviseSink != nullptr) return E_NOTIMPL;
  CLSID clsid {};
  // `name` is a programmatic id; an unknown one fails here, and the test expects CO_E_CLASSSTRING.
  HRESULT result = CLSIDFromProgID(name, &clsid);
  if (FAILED(result)) return result;
  CComPtr<IUnknown> made;
  result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&made));
  if (FAILED(result)) return result;
  // activate closes any control the host held before.
  result = activate(made);
  if (FAILED(result)) return result;
  // CopyTo adds the caller's reference; `made` drops its own on return, while the host keeps the
  // one activate took.
  if (control != nullptr) made.CopyTo(control);
  return S_OK;
}

HRESULT AxHostWindow::AttachControl(IUnknown* control, HWND window) {
  if (window != m_window) return E_INVALIDARG;
  // A null control only closes the current one and succeeds.
  if (control == nullptr) {
    closeControl();
    return S_OK;
  }
  return activate(control);
}

HRESULT AxHostWindow::activate(IUnknown* control) {
  // The old control is closed even when the new one then fails to activate.
  closeControl();
  CComPtr<IOleObject> ole;
  HRESULT result = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
  if (FAILED(result)) return result;
  // Set before DoVerb, so the control can reach its site while it activates.
  ole->SetClientSite(this);
  RECT client {0, 0, 0, 0};
  // The whole client area: a 320x200 host window gives {0, 0, 320, 200}, which the test logs as
  // "activate -5 320x200".
  GetClientRect(m_window, &client);
  result = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, m_window, &client);
  if (FAILED(result)) {
    // A failed activation undoes the site, so the control keeps no reference to this host.
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    return result;
  }
  // Stored only after success, with the host's own reference.
  m_control = control;
  m_control->AddRef();
  return S_OK;
}

void AxHostWindow::closeControl() {
  IUnknown* control = m_control;
  if (control == nullptr) return;
  // Cleared before Close, so a closeControl reached again while Close runs returns at once.
  m_control = nullptr;
  CComPtr<IOleObject> ole;
  if (SUCCEEDED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
  }
  control->Release();
}

HRESULT AxHostWindow::QueryControl(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (m_control == nullptr) return E_NOINTERFACE;
  return m_control->QueryInterface(iid, object);
}

HRESULT AxHostWindow::SetExternalDispatch(IDispatch* external) {
  // AddRef before Release, so passing the object already held never lets its count reach zero.
  if (external != nullptr) external->AddRef();
  if (m_externalDispatch != nullptr) m_externalDispatch->Release();
  m_externalDispatch = external;
  return S_OK;
}

HRESULT AxHostWindow::SetExternalUIHandler(IDocHostUIHandlerDispatch* handler) {
  if (handler != nullptr) handler->AddRef();
  if (m_uiHandler != nullptr) m_uiHandler->Release();
  m_uiHandler = handler;
  // The control reads its settings from the handler: it must learn that another one answers now.
  CComPtr<IOleControl> control;
  if (m_control != nullptr &&
      SUCCEEDED(m_control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)))) {
    // DISPID_UNKNOWN (logged as -1 by the test) tells the control that any ambient property may
    // have changed.
    control->OnAmbientPropertyChange(DISPID_UNKNOWN);
  }
  return S_OK;
}

void AxHostWindow::sizeControl(int width, int height) {
  if (m_control == nullptr) return;
  CComPtr<IOleInPlaceObject> inPlace;
  if (FAILED(m_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) return;
  const RECT position {0, 0, width, height};
  // The same rectangle is used as both position and clip, anchored at the client origin.
  inPlace->SetObjectRects(&position, &position);
}

LRESULT AxHostWindow::forwardMessage(MSG* message) {
  if (message == nullptr || m_control == nullptr) return 0;
  CComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(m_control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)))) return 0;
  HWND controlWindow = nullptr;
  // Only what is addressed to the control's own window is the control's to translate.
  if (FAILED(active->GetWindow(&controlWindow)) || !IsWithin(message->hwnd, controlWindow)) return 0;
  // S_FALSE and every failure count as not taken.
  return active->TranslateAccelerator(message) == S_OK ? 1 : 0;
}

}  // namespace atl

bool AtlAxWinInit() {
  // True when EnsureWindowClass returns non-zero for the class with ClassProc.
  return winport::EnsureWindowClass(kAtlAxWinClassName, &atl::AxHostWindow::ClassProc, CS_DBLCLKS) != 0;
}

HRESULT AtlAxGetHost(HWND window, IUnknown** host) {
  if (host == nullptr) return E_POINTER;
  *host = nullptr;
  atl::AxHostWindow* found = atl::AxHostWindow::Find(window);
  if (found == nullptr) return E_FAIL;
  *host = static_cast<IAxWinHostWindow*>(found);
  return S_OK;
}

HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** container, IUnknown** control,
                             REFIID adviseId, IUnknown* adviseSink) {
  if (container != nullptr) *container = nullptr;
  if (control != nullptr) *control = nullptr;
  // The window check runs first, so a null or destroyed window gets E_INVALIDARG.
  if (!IsWindow(window)) return E_INVALIDARG;
  CComPtr<atl::AxHostWindow> host;
  host.Attach(atl::AxHostWindow::Find(window));
  if (host == nullptr) {
    // Read before it is replaced, so the host can pass messages on to it and restore it in detach.
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // Assigning the raw pointer goes through CComPtr(T*), which adds a reference, so the window
    // keeps the one Attach made and `host` holds its own.
    host = atl::AxHostWindow::Attach(window, original);
    // The host is already in the map when SubclassProc gets its first message.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&atl::AxHostWindow::SubclassProc));
  }
  const HRESULT result = host->CreateControlEx(name, window, stream, control, adviseId, adviseSink);
  // Detach hands `host`'s reference to the caller; on failure the window stays subclassed with its
  // host.
  if (SUCCEEDED(result) && container != nullptr) *container = static_cast<IAxWinHostWindow*>(host.Detach());
  return result;
}

HRESULT AtlAxCreateControl(LPCOLESTR name, HWND window, IStream* stream, IUnknown** container) {
  return AtlAxCreateControlEx(name, window, stream, container, nullptr, IID_NULL, nullptr);
}
