/*
 * Implements the WebBrowser COM control over a QtWebKit page held in PageParts, together with its
 * network, navigation tracker and window.external bridges. Each IWebBrowser2 and OLE call first
 * passes checkCall (the creating thread, parts not yet torn down) and then acts on the page.
 * DoVerb makes the ControlWindow, whose messages come back through windowMessage to paint the page
 * or feed it input, and the page's repaint and scroll requests invalidate that window.
 * topLoadStarted and topDocumentCreated reapply the host flags and renew the window.external
 * offer, whose rising number externalForCall checks again on every call. Close or the last release
 * goes through tearDown, which detaches the parts and defers their deletion while page code is on
 * the stack.
 */
#include "WebBrowserControl.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebHistory>

#include "HtmlDocument.h"
#include "Log.h"
#include "NavigationNetwork.h"
#include "PageInput.h"
#include "PageCallScope.h"
#include "QtText.h"
#include "WebPage.h"
#include "com/DocHostUIHandlerDispatch.h"
#include "gdi/DeviceSurface.h"
#include "user/Painting.h"
#include "user/Placement.h"
#include "user/GuiApplication.h"
#include "RegisterWebBrowser.h"
#include "com/ClassRegistry.h"
#include "user/Window.h"

namespace webcontrol {

// Everything that lives and dies with the page, kept apart from the COM object so it can outlast
// the control while page code is still running.
struct WebBrowserControl::PageParts {
  std::unique_ptr<WebPage> page;
  // Loads the page has begun; a stop put off to the next turn stops only the load it was meant for.
  std::shared_ptr<unsigned> loadsStarted = std::make_shared<unsigned>(0);
  NavigationNetwork* network = nullptr;  // a child of the page
  HWND window = nullptr;                 // the control's window while the page shows in it
  std::unique_ptr<NavigationTracker> tracker;
  std::vector<std::unique_ptr<ExternalBridge>> bridges;  // the last one serves the current document

  // The tracker, built over references to the page and its network, goes first, then the bridges,
  // then the page, which takes its child network with it.
  ~PageParts() {
    tracker.reset();
    bridges.clear();
    page.reset();
  }
  // Nothing of the page reaches the control any more; a dialog that shows ends as Cancel.
  void detach() {
    // With the window cleared, the repaint and scroll handlers stop invalidating anything.
    window = nullptr;
    // Dialogs are ended before their owner is cleared, so a dialog's modal loop returns Cancel
    // before the owner is dropped.
    page->endDialogs();
    page->setDialogOwner(nullptr);
    tracker->detach();
    network->setFailureHandler(nullptr);
    page->setClient(nullptr);
    for (const std::unique_ptr<ExternalBridge>& bridge : bridges) bridge->detach();
  }
};

namespace {

// The name RegisterWebBrowserClass registers the class under.
constexpr char16_t kProgId[] = u"Shell.Explorer";

// A VARIANT argument as the value it holds, looking through a by-reference VARIANT.
const VARIANT* Held(const VARIANT* value) {
  while (value != nullptr && value->vt == (VT_VARIANT | VT_BYREF)) value = value->pvarVal;
  return value;
}

// Only a BSTR, direct or by reference, gives text; null and every other type give empty text,
// which navigate then refuses as an invalid address.
QString TextOf(const VARIANT* value) {
  value = Held(value);
  if (value == nullptr) return QString();
  if (value->vt == VT_BSTR) return ToQString(value->bstrVal);
  if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal != nullptr) return ToQString(*value->pbstrVal);
  return QString();
}

// Four-byte integer types are read through lVal and VT_I2 through iVal; anything else, including a
// missing argument, reads as 0, which means no flags or REFRESH_NORMAL.
LONG LongOf(const VARIANT* value) {
  value = Held(value);
  if (value == nullptr) return 0;
  if (value->vt == VT_I4 || value->vt == VT_UI4 || value->vt == VT_INT || value->vt == VT_UINT) return value->lVal;
  if (value->vt == VT_I2) return value->iVal;
  return 0;
}

// Only a one-dimensional array of single bytes is taken: five elements give five bytes copied from
// pvData. Anything else gives no data, and the navigation is then a GET.
QByteArray BytesOf(const VARIANT* value) {
  value = Held(value);
  if (value == nullptr) return QByteArray();
  const SAFEARRAY* array = nullptr;
  if (value->vt == (VT_ARRAY | VT_UI1)) array = value->parray;
  if (value->vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && value->pparray != nullptr) array = *value->pparray;
  if (array == nullptr || array->cDims != 1 || array->cbElements != 1) return QByteArray();
  return QByteArray(static_cast<const char*>(array->pvData), static_cast<int>(array->rgsabound[0].cElements));
}

// "Name: value" lines, each ended by CR LF (a bare LF is taken too).
void ApplyHeaders(const QString& headers, QNetworkRequest* request) {
  // Blank lines are dropped by the split, and the CR of a CR LF line is chopped before parsing.
  for (QString line : headers.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const int colon = line.indexOf(QLatin1Char(':'));
    // A line with no colon, or with nothing before it, is skipped.
    if (colon <= 0) continue;
    // Leading spaces and tabs of the value go, trailing ones stay: "X-Key:  a b " gives the name
    // X-Key and the value "a b ".
    QString value = line.mid(colon + 1);
    while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t'))) value.remove(0, 1);
    request->setRawHeader(line.left(colon).trimmed().toUtf8(), value.toUtf8());
  }
}

// Depth first, parent before children, so the first frame in that order with the name wins, the
// starting frame included.
QWebFrame* FindFrame(QWebFrame* frame, const QString& name) {
  if (frame->frameName() == name) return frame;
  for (QWebFrame* child : frame->childFrames()) {
    if (QWebFrame* found = FindFrame(child, name)) return found;
  }
  return nullptr;
}

// Text with no scheme, such as a bare host name or a local path, is completed by
// QUrl::fromUserInput.
QUrl UrlOf(const QString& address) {
  const QUrl url(address);
  return url.scheme().isEmpty() ? QUrl::fromUserInput(address) : url;
}

// Runs `job` on the page thread's next turn of the event loop.
template <typename Job>
void Later(Job job) {
  // The job is queued on the application object, so it runs on that object's thread after the
  // current call has returned.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

}  // namespace

// Create succeeds only on the thread that owns the process's QApplication (EnsureGuiApplication
// returns null elsewhere), so that thread becomes the control's owner thread.
HRESULT WebBrowserControl::Create(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (winport::EnsureGuiApplication() == nullptr) {
    Log(QStringLiteral("a page lives only on the thread of the process's QApplication; no control made here"));
    return E_FAIL;
  }
  auto* control = new WebBrowserControl();
  // On failure the result of QueryInterface is returned, with *object left null.
  const HRESULT result = control->QueryInterface(iid, object);
  control->Release();
  return result;
}

// The creating thread is recorded as the owner that every later call is checked against.
WebBrowserControl::WebBrowserControl()
    : m_owner(std::this_thread::get_id()),
      m_eventPoint(static_cast<IConnectionPointContainer*>(this), DIID_DWebBrowserEvents2),
      m_events(m_eventPoint),
      m_parts(std::make_unique<PageParts>()) {
  m_parts->page = std::make_unique<WebPage>();
  // The network is made a child of the page before the page is told to use it.
  m_parts->network = new NavigationNetwork(m_parts->page.get());
  m_parts->page->setNetworkAccessManager(m_parts->network);
  // The tracker reports events through m_events and calls this control back as its listener.
  m_parts->tracker = std::make_unique<NavigationTracker>(*m_parts->page, *m_parts->network, m_events,
                                                         static_cast<IWebBrowser2*>(this),
                                                         static_cast<NavigationTracker::Listener&>(*this));
  // The page's client is the tracker until detach clears it.
  m_parts->page->setClient(m_parts->tracker.get());
  // The page asks for repaints; its window paints on WM_PAINT.
  PageParts* parts = m_parts.get();
  QObject::connect(parts->page.get(), &QWebPage::repaintRequested, parts->page.get(), [parts](const QRect& area) {
    if (parts->window == nullptr) return;
    // QRect's right and bottom are inclusive and RECT's are exclusive: QRect(0, 0, 10, 10) has
    // right() 9 and becomes a RECT reaching 10.
    const RECT rect {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    // FALSE leaves the background unerased, because the page paints every pixel it is asked for.
    InvalidateRect(parts->window, &rect, FALSE);
  });
  QObject::connect(parts->page.get(), &QWebPage::scrollRequested, parts->page.get(), [parts](int, int, const QRect&) {
    if (parts->window != nullptr) InvalidateRect(parts->window, nullptr, FALSE);
  });
  // The counter's shared pointer is captured, not the parts, so Stop's check still works after the
  // parts are torn down.
  QObject::connect(parts->page.get(), &QWebPage::loadStarted, parts->page.get(),
                   [loads = parts->loadsStarted] { ++*loads; });
}

WebBrowserControl::~WebBrowserControl() { tearDown(); }

void WebBrowserControl::tearDown() {
  // Moving the parts out leaves m_parts null, so checkCall answers E_FAIL from now on and a second
  // tearDown finds nothing to detach.
  std::unique_ptr<PageParts> parts = std::move(m_parts);
  if (parts) parts->detach();
  m_eventPoint.unadviseAll();
  // m_site is cleared before Release, so a call made during that release sees no site.
  if (m_site != nullptr) std::exchange(m_site, nullptr)->Release();
  const HWND window = std::exchange(m_window, nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (!parts && window == nullptr) return;  // closed before: nothing of the page is left
  // From here on this is the page's thread: Close refuses other threads, and a last release
  // elsewhere of a control with a page or window sends its deletion here.
  if (!PageCallScope::Active()) {
    if (IsWindow(window)) DestroyWindow(window);
    return;  // the parts go here and now
  }
  // Page code is on the stack: the page goes when it is done, even when a modal loop inside it
  // turns the event loop meanwhile.
  PageCallScope::AfterCalls([window, later = parts.release()] {
    if (IsWindow(window)) DestroyWindow(window);
    delete later;
  });
}

// E_FAIL after Close or the destructor has taken the parts.
HRESULT WebBrowserControl::checkCall() const {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  return m_parts ? S_OK : E_FAIL;
}

HRESULT WebBrowserControl::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown, IDispatch and IWebBrowserApp all answer with the IWebBrowser2 pointer, so they
  // compare equal as COM identity requires.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2 || iid == IID_IWebBrowserApp) {
    *object = static_cast<IWebBrowser2*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else if (iid == IID_IOleObject) {
    *object = static_cast<IOleObject*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
    *object = static_cast<IOleInPlaceObject*>(this);
  } else if (iid == IID_IOleInPlaceActiveObject) {
    *object = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (iid == IID_IOleControl) {
    *object = static_cast<IOleControl*>(this);
  } else if (iid == IID_IServiceProvider) {
    *object = static_cast<IServiceProvider*>(this);
  } else if (iid == IID_IWebExternalMembers) {
    *object = static_cast<IWebExternalMembers*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // A reference is added only for an interface given out; E_NOINTERFACE adds none.
  AddRef();
  return S_OK;
}

ULONG WebBrowserControl::AddRef() { return m_count.increment(); }

// The count may reach zero on any thread; the object is deleted at once only on its owner thread
// or when it has nothing left to take down.
ULONG WebBrowserControl::Release() {
  const ULONG left = m_count.decrement();
  if (left != 0) return left;
  // A host may hold the control on another thread: a control that still has its page is destroyed
  // where the page lives.
  if (onOwnerThread() || (!m_parts && m_window == nullptr)) {
    delete this;
  } else {
    // The deletion is queued to the application thread, which Create required the owner to be.
    Later([this] { delete this; });
  }
  return 0;
}

// No type information is offered, and a count pointer that is given reads 0.
HRESULT WebBrowserControl::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

HRESULT WebBrowserControl::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

// No member is reachable by name through IDispatch; callers use the IWebBrowser2 slots.
HRESULT WebBrowserControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

HRESULT WebBrowserControl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT WebBrowserControl::GoBack() {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  QWebHistory* history = m_parts->page->history();
  // With nothing to go back to, the call fails instead of doing nothing quietly.
  if (!history->canGoBack()) return E_FAIL;
  history->back();
  return S_OK;
}

HRESULT WebBrowserControl::GoForward() {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  QWebHistory* history = m_parts->page->history();
  if (!history->canGoForward()) return E_FAIL;
  history->forward();
  return S_OK;
}

HRESULT WebBrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                    VARIANT* headers) {
  return navigate(ToQString(url), flags, targetFrame, postData, headers);
}

HRESULT WebBrowserControl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                     VARIANT* headers) {
  return navigate(TextOf(url), flags, targetFrame, postData, headers);
}

HRESULT WebBrowserControl::navigate(const QString& address, const VARIANT* flagsValue, const VARIANT* targetValue,
                                    const VARIANT* postValue, const VARIANT* headersValue) {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  const QUrl url = UrlOf(address);
  // An empty address and one QUrl rejects both give E_INVALIDARG before anything changes.
  if (address.isEmpty() || !url.isValid()) return E_INVALIDARG;
  const LONG flags = LongOf(flagsValue);
  const QString target = TextOf(targetValue);
  const QByteArray postData = BytesOf(postValue);
  const QString headers = TextOf(headersValue);
  // window.external follows the host to the origin it last navigated to.
  m_navigatedOrigin = Origin::Of(url);

  QWebFrame* frame = m_parts->page->mainFrame();
  // _self, _top and _parent all load in the main frame.
  const bool inPlace = target.isEmpty() || target == QLatin1String("_self") || target == QLatin1String("_top") ||
                       target == QLatin1String("_parent");
  // _blank gives no frame, and so does a frame name that is not found; both go to a new window.
  if (!inPlace) frame = target == QLatin1String("_blank") ? nullptr : FindFrame(frame, target);
  if ((flags & navOpenInNewWindow) != 0 || frame == nullptr) {
    // No load happens here: the host gets the new-window event with the current and the requested
    // address.
    m_events.newWindow(m_parts->page->mainFrame()->url().toString(), url.toString());
    return S_OK;
  }

  QNetworkRequest request(url);
  ApplyHeaders(headers, &request);
  // navNoReadFromCache makes the request always go to the network; the other flags reach only the
  // tracker.
  if ((flags & navNoReadFromCache) != 0) {
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  }
  // The tracker hears of the host's navigation, with its flags, target, data and headers, before
  // load() begins it.
  m_parts->tracker->expectHostNavigation(frame, flags, target, postData, headers);
  if (postData.isEmpty()) {
    frame->load(request);
    return S_OK;
  }
  // A Content-Type from the host's headers is kept; only without one is the form encoding set.
  if (!request.hasRawHeader("Content-Type")) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  }
  frame->load(request, QNetworkAccessManager::PostOperation, postData);
  return S_OK;
}

HRESULT WebBrowserControl::Refresh2(VARIANT* level) {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  // Only REFRESH_COMPLETELY bypasses the cache; every other level, and a missing one (read as 0),
  // reloads normally.
  m_parts->page->triggerAction(LongOf(level) == REFRESH_COMPLETELY ? QWebPage::ReloadAndBypassCache : QWebPage::Reload);
  return S_OK;
}

HRESULT WebBrowserControl::Stop() {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  if (!PageCallScope::Active()) {
    m_parts->page->triggerAction(QWebPage::Stop);
    return S_OK;
  }
  // QtWebKit breaks when a load is stopped from inside one of its own notifications (a host's
  // Stop or DestroyBrowser in an event): the load stops on the next turn of the event loop, unless
  // it has ended and another begun by then.
  const QPointer<WebPage> page = m_parts->page.get();
  const std::shared_ptr<unsigned> loads = m_parts->loadsStarted;
  // The counter's value is taken now: it reads 4 at the call, and if another load begins before
  // the job runs it reads 5 and nothing is stopped. A page deleted in between leaves the QPointer
  // null.
  Later([page, loads, load = *loads] {
    if (page != nullptr && *loads == load) page->triggerAction(QWebPage::Stop);
  });
  return S_OK;
}

HRESULT WebBrowserControl::get_Document(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  *document = new HtmlDocument(m_parts->page->mainFrame());
  return S_OK;
}

HRESULT WebBrowserControl::get_LocationURL(BSTR* url) {
  if (url == nullptr) return E_POINTER;
  *url = nullptr;
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  *url = ToBstr(m_parts->page->mainFrame()->url().toString());
  return S_OK;
}

HRESULT WebBrowserControl::get_Busy(VARIANT_BOOL* busy) {
  if (busy == nullptr) return E_POINTER;
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  *busy = m_parts->tracker->isBusy() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowserControl::Quit() {
  // An embedded control has no application to quit; it only stops loading.
  return Stop();
}

HRESULT WebBrowserControl::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  // Visibility needs no page, so it is still answered after Close.
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  *visible = m_visible ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowserControl::put_Visible(VARIANT_BOOL visible) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  const bool shown = visible != VARIANT_FALSE;
  // put_Visible with the same value twice fires the event only once.
  if (shown == m_visible) return S_OK;
  m_visible = shown;
  m_events.onVisible(shown);
  return S_OK;
}

HRESULT WebBrowserControl::put_Silent(VARIANT_BOOL silent) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // Silent keeps script errors to itself, which the control never shows anyway; the page's own
  // dialogs (alert, confirm, prompt) show either way.
  m_silent = silent != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowserControl::put_RegisterAsDropTarget(VARIANT_BOOL registered) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // Nothing is dropped on the page: the control takes no drops either way.
  m_registeredAsDropTarget = registered != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowserControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  // Connection points are not enumerated; FindConnectionPoint is the way in.
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowserControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // Only the DWebBrowserEvents2 point exists.
  if (iid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
  *point = &m_eventPoint;
  m_eventPoint.AddRef();
  return S_OK;
}

HRESULT WebBrowserControl::SetClientSite(IOleClientSite* site) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // The new site gets its reference before the old one is released, so passing the same site again
  // never drops it meanwhile.
  if (site != nullptr) site->AddRef();
  if (m_site != nullptr) m_site->Release();
  m_site = site;
  return S_OK;
}

HRESULT WebBrowserControl::Close(DWORD) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // tearDown handles a repeated Close, which finds nothing left to take down.
  tearDown();
  return S_OK;
}

HRESULT WebBrowserControl::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, const RECT* position) {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  // In-place activation is the only verb served.
  if (verb != OLEIVERB_INPLACEACTIVATE) return E_NOTIMPL;
  if (site != nullptr && site != m_site) SetClientSite(site);
  // A second activation only takes the new site; the existing window stays where it is.
  if (m_window != nullptr) return S_OK;
  if (parent == nullptr || position == nullptr) return E_INVALIDARG;
  // The window reports its messages to this control as its client, through windowMessage and
  // windowDestroyed.
  m_window = ControlWindow::Create(parent, *position, static_cast<ControlWindow::Client&>(*this));
  if (m_window == nullptr) return E_FAIL;
  // From here the page's repaint requests reach the window, and its dialogs are owned by it.
  m_parts->window = m_window;
  m_parts->page->setDialogOwner(m_window);
  // Sizes both the page's viewport and the window to the given position.
  SetObjectRects(position, position);
  // Scroll bars follow the host's flags from the moment the window exists.
  applyHostFlags();
  return S_OK;
}

HRESULT WebBrowserControl::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_window;
  // Without a window the pointer reads null and the call fails.
  return m_window == nullptr ? E_FAIL : S_OK;
}

HRESULT WebBrowserControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT WebBrowserControl::SetObjectRects(const RECT* position, const RECT*) {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  if (position == nullptr) return E_INVALIDARG;
  m_position = *position;
  // A reversed rectangle gives zero size: left 100 and right 50 make width 0.
  const int width = std::max<LONG>(0, position->right - position->left);
  const int height = std::max<LONG>(0, position->bottom - position->top);
  m_parts->page->setViewportSize(QSize(width, height));
  if (m_window != nullptr) {
    ::SetWindowPos(m_window, nullptr, position->left, position->top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}

HRESULT WebBrowserControl::TranslateAccelerator(MSG*) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // S_FALSE: the control takes no accelerators, so the host goes on handling the message itself.
  return S_FALSE;
}

HRESULT WebBrowserControl::OnAmbientPropertyChange(DISPID) {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  // A change on the host's side may change the scroll bars and whether window.external is offered.
  applyHostFlags();
  refreshExternal();
  return S_OK;
}

HRESULT WebBrowserControl::QueryService(REFGUID service, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Only SID_SWebBrowserApp is served, and it answers with the control's own interfaces.
  if (service != SID_SWebBrowserApp) return E_NOINTERFACE;
  return QueryInterface(iid, object);
}

HRESULT WebBrowserControl::SetExternalMembers(const LPCOLESTR* names, UINT count) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (count > 0 && names == nullptr) return E_POINTER;
  QStringList members;
  for (UINT i = 0; i < count; ++i) {
    // Null and empty names are skipped.
    if (names[i] != nullptr && names[i][0] != 0) members.append(QString::fromUtf16(names[i]));
  }
  // With no names left the shim is empty, and externalWanted then offers nothing; a new shim is
  // used at the next offer, not on the document already shown.
  m_externalShim = members.isEmpty() ? QString() : ExternalBridge::ShimScript(members);
  return S_OK;
}

HRESULT WebBrowserControl::RefreshExternal() {
  const HRESULT state = checkCall();
  if (FAILED(state)) return state;
  refreshExternal();
  return S_OK;
}

// The caller gets a reference to the host's external object and releases it; any failure along the
// way gives null.
IDispatch* WebBrowserControl::currentExternal() {
  if (m_site == nullptr) return nullptr;
  IDocHostUIHandlerDispatch* handler = nullptr;
  if (FAILED(m_site->QueryInterface(IID_IDocHostUIHandlerDispatch, reinterpret_cast<void**>(&handler)))) {
    return nullptr;
  }
  IDispatch* external = nullptr;
  if (FAILED(handler->GetExternal(&external))) external = nullptr;
  handler->Release();
  return external;
}

void WebBrowserControl::applyHostFlags() {
  if (!m_parts) return;
  // Flags stay 0 when there is no site, no handler or GetHostInfo fails.
  DWORD flags = 0;  // without a handler: the control's own defaults, scroll bars as the page needs them
  IDocHostUIHandlerDispatch* handler = nullptr;
  if (m_site != nullptr &&
      SUCCEEDED(m_site->QueryInterface(IID_IDocHostUIHandlerDispatch, reinterpret_cast<void**>(&handler)))) {
    DWORD doubleClick = 0;
    if (FAILED(handler->GetHostInfo(&flags, &doubleClick))) flags = 0;
    handler->Release();
  }
  const Qt::ScrollBarPolicy policy =
    (flags & DOCHOSTUIFLAG_SCROLL_NO) != 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  QWebFrame* frame = m_parts->page->mainFrame();
  frame->setScrollBarPolicy(Qt::Vertical, policy);
  frame->setScrollBarPolicy(Qt::Horizontal, policy);
}

bool WebBrowserControl::originAllowed(const Origin& origin) {
  // An invalid origin is never allowed, not even when it equals the navigated one.
  if (!origin.isValid()) return false;
  if (origin == m_navigatedOrigin) return true;
  // The list of allowed origins is read at most once per document, when first needed.
  if (!m_allowedOriginsRead) {
    m_allowedOrigins = AllowedOrigins::Load();
    m_allowedOriginsRead = true;
  }
  return m_allowedOrigins.contains(origin);
}

void WebBrowserControl::topLoadStarted() {
  // QtWebKit takes the frame's scroll-bar policy for the document as its load begins.
  applyHostFlags();
  // A document without script may get its script window only when first asked, long after it
  // shows: what is said once per document is counted from its load.
  m_withheldLogged = false;
}

void WebBrowserControl::topDocumentCreated() {
  m_documentOrigin = Origin::Of(m_parts->page->mainFrame()->url());
  // Every offer made for earlier documents numbers at most m_lastOffer: with m_lastOffer at 3,
  // this document's offers start at 4 and bridges numbered 3 or less are refused.
  m_documentFirstOffer = m_lastOffer + 1;
  // A new document starts with nothing offered.
  m_currentOffer = 0;
  m_allowedOriginsRead = false;  // each document reads the user's list again
  // Bridges of earlier documents refuse every call from now on; those not in a call can go.
  std::vector<std::unique_ptr<ExternalBridge>>& bridges = m_parts->bridges;
  // A bridge still in a call stays in the list until a later document finds it idle.
  bridges.erase(std::remove_if(bridges.begin(), bridges.end(),
                               [](const std::unique_ptr<ExternalBridge>& bridge) { return !bridge->isCalling(); }),
                bridges.end());
  offerExternal();
}

bool WebBrowserControl::externalWanted() {
  // Offered only when the host has named members, has an external object and the frame's origin is
  // allowed.
  if (m_externalShim.isEmpty()) return false;
  IDispatch* external = currentExternal();
  if (external == nullptr) return false;
  // The object was only asked for to see that there is one; each call asks for it again.
  external->Release();
  QWebFrame* frame = m_parts->page->mainFrame();
  const Origin origin = Origin::Of(frame->url());
  if (originAllowed(origin)) return true;
  // Said once per load; an empty frame has no document to withhold anything from.
  if (!m_withheldLogged && !frame->url().isEmpty()) {
    m_withheldLogged = true;
    Log(QStringLiteral("window.external withheld from %1: origin %2 is neither the host's nor listed in %3")
          .arg(frame->url().toString(), origin.toString(), AllowedOrigins::FilePath()));
  }
  return false;
}

void WebBrowserControl::offerExternal() {
  const bool wanted = externalWanted();
  const bool shown = m_currentOffer != 0;
  // Already offered and still wanted, or neither: nothing changes.
  if (wanted == shown) return;
  QWebFrame* frame = m_parts->page->mainFrame();
  if (!wanted) {
    m_currentOffer = 0;
    // Withdrawing takes window.external out of the document; the bridge stays listed, and its
    // offer number no longer matches.
    frame->evaluateJavaScript(QStringLiteral("delete window.external;"));
    return;
  }
  // Each offer gets a new number: with m_lastOffer at 4 this one is 5, and every bridge made
  // earlier is refused.
  m_currentOffer = ++m_lastOffer;
  auto bridge = std::make_unique<ExternalBridge>(static_cast<ExternalGate&>(*this), m_currentOffer);
  frame->addToJavaScriptWindowObject(ExternalBridge::PropertyName(), bridge.get());
  frame->evaluateJavaScript(m_externalShim);
  // The list keeps the bridge alive for as long as the frame can call it.
  m_parts->bridges.push_back(std::move(bridge));
}

void WebBrowserControl::refreshExternal() {
  if (!m_parts) return;
  // With an offer already shown, offerExternal below may withdraw it.
  if (m_currentOffer == 0) {
    if (!externalWanted()) return;
    // Making the document's script window offers on its own (topDocumentCreated): a document
    // without script may not have one yet.
    m_parts->page->mainFrame()->evaluateJavaScript(QStringLiteral("undefined"));
  }
  offerExternal();
}

IDispatch* WebBrowserControl::externalForCall(quint64 offer, const QString& member) {
  const QString call = QStringLiteral("window.external.%1").arg(member);
  // No parts means the control was closed; an offer below the document's first belongs to an
  // earlier document.
  if (!m_parts || offer < m_documentFirstOffer) {
    Log(QStringLiteral("%1 refused: its document is no longer shown").arg(call));
    return nullptr;
  }
  // Same document, but the offer was withdrawn, or withdrawn and made again under a newer number.
  if (offer != m_currentOffer) {
    Log(QStringLiteral("%1 refused: the host withdrew window.external from its document").arg(call));
    return nullptr;
  }
  // The origin is checked again on every call, against the list as read for this document.
  if (!originAllowed(m_documentOrigin)) {
    Log(QStringLiteral("%1 refused: origin %2 is no longer allowed").arg(call, m_documentOrigin.toString()));
    return nullptr;
  }
  // The caller gets the host's object with a reference, or null when the host has none now.
  IDispatch* external = currentExternal();
  if (external == nullptr) Log(QStringLiteral("%1 refused: the host offers no external object now").arg(call));
  return external;
}

// A bridge call holds the control, so a release made by the host during the call cannot delete it
// before callEnded.
void WebBrowserControl::callStarted() { AddRef(); }

void WebBrowserControl::callEnded() { Release(); }

bool WebBrowserControl::windowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Without parts every message goes to default handling.
  if (!m_parts) return false;
  *result = 0;
  switch (message) {
    case WM_PAINT: paint(window); return true;
    case WM_ERASEBKGND: *result = 1; return true;  // the page paints all of its window
    case WM_SIZE:
      // WM_SIZE carries the new client width in the low word and the height in the high word.
      m_parts->page->setViewportSize(QSize(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))));
      return true;
    default: {
      // Marks page code as running for the input's length, so a Stop or teardown made from inside
      // it is deferred.
      const PageCallScope inPage;
      return PageInput::Deliver(*m_parts->page, window, message, wParam, lParam);
    }
  }
}

void WebBrowserControl::paint(HWND window) {
  PAINTSTRUCT paint {};
  const HDC dc = BeginPaint(window, &paint);
  // An empty surface paints nothing, but EndPaint still balances BeginPaint.
  const winport::PixelSurface surface = winport::SurfaceOfDc(dc);
  if (!surface.empty()) {
    // The image wraps the surface's pixels without a copy, so the page draws straight into the
    // DC's memory.
    QImage image(surface.bits, surface.width, surface.height, surface.stride, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QRect area(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
                     paint.rcPaint.bottom - paint.rcPaint.top);
    // Only the area Windows asked for is drawn.
    painter.setClipRect(area);
    const PageCallScope inPage;
    m_parts->page->mainFrame()->render(&painter, QRegion(area));
  }
  EndPaint(window, &paint);
}

void WebBrowserControl::windowDestroyed() {
  // The window is gone: later calls see no window and DoVerb may make a new one.
  m_window = nullptr;
  if (!m_parts) return;
  // Repaint requests stop reaching the destroyed window.
  m_parts->window = nullptr;
  // The dialogs' owner is gone with the window: they end as Cancel.
  m_parts->page->setDialogOwner(nullptr);
  m_parts->page->endDialogs();
}

// Create is the factory that COM calls for each new control.
void RegisterWebBrowserClass() { winport::RegisterComClass(kProgId, CLSID_WebBrowser, &WebBrowserControl::Create); }

}  // namespace webcontrol
