#pragma once
// "Shell.Explorer", the WebBrowser control, on QtWebKit: an offscreen page sized to the control's
// own child window, driven through IWebBrowser2, reporting through its browser-events point, showing
// the page's script dialogs, and giving page script the host's window.external while the host
// offers it and where the host's origin rules allow it. The site's UI handler is asked for its host
// flags (scroll bars) as each top-frame load begins and whenever the container sets a handler.
//
// A control belongs to the thread that made it, which must be the thread of the process's
// QApplication (pages live nowhere else); calls from other threads get RPC_E_WRONG_THREAD.

#include <memory>
#include <thread>
#include <vector>

#include <QStringList>

#include "AllowedOrigins.h"
#include "BrowserEvents.h"
#include "ControlWindow.h"
#include "ExternalBridge.h"
#include "NavigationTracker.h"
#include "Origin.h"
#include "WebBrowser2.h"
#include "WebExternalMembers.h"
#include "com/ComRefCount.h"
#include "com/ConnectionPoint.h"
#include "com/OleControl.h"

namespace webcontrol {

class WebPage;
class NavigationNetwork;

class WebBrowserControl final : public IWebBrowser2,
                                public IConnectionPointContainer,
                                public IOleObject,
                                public IOleInPlaceObject,
                                public IOleInPlaceActiveObject,
                                public IOleControl,
                                public IServiceProvider,
                                public IWebExternalMembers,
                                private NavigationTracker::Listener,
                                private ExternalGate,
                                private ControlWindow::Client {
 public:
  // The class's creation function: E_FAIL (logged) off the thread of the process's QApplication.
  static HRESULT Create(REFIID iid, void** object);

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch: no late binding.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  // IWebBrowser2
  HRESULT GoBack() override;
  HRESULT GoForward() override;
  HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) override;
  HRESULT Refresh2(VARIANT* level) override;
  HRESULT Stop() override;
  HRESULT get_Document(IDispatch** document) override;
  HRESULT get_LocationURL(BSTR* url) override;
  HRESULT get_Busy(VARIANT_BOOL* busy) override;
  HRESULT Quit() override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) override;
  HRESULT put_Silent(VARIANT_BOOL silent) override;
  HRESULT put_RegisterAsDropTarget(VARIANT_BOOL registered) override;

  // IConnectionPointContainer: the browser-events point.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent, const RECT* position) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;  // E_NOTIMPL: the control has no help mode
  HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;
  HRESULT TranslateAccelerator(MSG* message) override;

  // IOleControl: another UI handler (or none) answers now.
  HRESULT OnAmbientPropertyChange(DISPID id) override;

  // IServiceProvider: SID_SWebBrowserApp answers the control's own interfaces.
  HRESULT QueryService(REFGUID service, REFIID iid, void** object) override;

  // IWebExternalMembers
  HRESULT SetExternalMembers(const LPCOLESTR* names, UINT count) override;
  HRESULT RefreshExternal() override;

 private:
  WebBrowserControl();
  ~WebBrowserControl();

  // The page and what lives with it; destroyed together, later when page code is on the stack.
  struct PageParts;

  bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }
  HRESULT checkCall() const;
  HRESULT navigate(const QString& address, const VARIANT* flags, const VARIANT* targetFrame, const VARIANT* postData,
                   const VARIANT* headers);
  void tearDown();
  IDispatch* currentExternal();
  // The host's origin, or one listed in the file (read once per document, when first needed).
  bool originAllowed(const Origin& origin);
  // The scroll bars of the top frame's next document (and of the shown one, where QtWebKit still
  // takes them) as the UI handler's host flags say; the control's defaults without a handler.
  void applyHostFlags();
  // True when the shown top-frame document may have window.external now.
  bool externalWanted();
  // Gives the shown top-frame document window.external, or takes it away, as externalWanted says.
  void offerExternal();
  // The same for a change of the host's answer, which may come before the document's script window
  // is made.
  void refreshExternal();
  void paint(HWND window);

  // NavigationTracker::Listener
  void topLoadStarted() override;
  void topDocumentCreated() override;
  // ExternalGate
  IDispatch* externalForCall(quint64 offer, const QString& member) override;
  void callStarted() override;
  void callEnded() override;
  // ControlWindow::Client
  bool windowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void windowDestroyed() override;

  winport::ComRefCount m_count;
  const std::thread::id m_owner;
  winport::ConnectionPoint m_eventPoint;
  BrowserEvents m_events;
  std::unique_ptr<PageParts> m_parts;
  IOleClientSite* m_site = nullptr;
  HWND m_window = nullptr;
  RECT m_position {0, 0, 0, 0};
  bool m_visible = true;
  bool m_silent = false;
  bool m_registeredAsDropTarget = true;
  QString m_externalShim;  // empty without members
  Origin m_navigatedOrigin;  // of the host's last Navigate or Navigate2
  AllowedOrigins m_allowedOrigins;
  bool m_allowedOriginsRead = false;
  Origin m_documentOrigin;
  // Each time a document gets window.external is an offer with a number of its own; calls through
  // the objects of earlier offers are refused.
  quint64 m_lastOffer = 0;
  quint64 m_documentFirstOffer = 1;  // the first offer the shown document may have had
  quint64 m_currentOffer = 0;        // 0 while the document has no window.external
  bool m_withheldLogged = false;     // since the last top-frame load began
};

}  // namespace webcontrol
