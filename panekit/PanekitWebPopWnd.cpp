/*
 * Parses a pop's settings, creates its hidden browser window, advises the browser to call Invoke
 * and navigates. On document complete it fills the page and shows itself; a show timer or the
 * close button then closes it. parse must succeed before show does anything. Every entry point
 * takes a Hold first, so close and the release that follows cannot free the object while one of
 * its calls is still running.
 */
#include "PanekitWebPopWnd.h"

#include "PanekitHandledFlag.h"
#include "PanekitWebWndImpl.h"
#include "kernel/TextConversion.h"
#include "user/User.h"
#include "vpcommon/VPJsonObject.h"

namespace {

constexpr char16_t kLayout[] = u"wtl_webwnd_pop";
constexpr int kDefaultWidth = 277;
constexpr int kDefaultHeight = 183;
constexpr int kTypeUrl = 1;
constexpr int kTypeBodyHtml = 2;
constexpr int kTypeJsonMessage = 3;
constexpr int kRightInset = 10;  // a bottom-right pop keeps off the work area's right edge

// A member of the object as an int; absent, or of another type: 0.
int IntOf(const vp::VPJsonHandle& object, const char* key) {
  int value = 0;
  return object.get(key).asInt(&value) ? value : 0;
}

std::u16string TextOf(const vp::VPJsonHandle& object, const char* key) {
  std::string value;
  return object.get(key).asString(&value) ? winport::Utf8ToUtf16(value) : std::u16string();
}

}  // namespace

PanekitWebPopWnd::PanekitWebPopWnd() : PanekitWindowExT(kLayout) {}

PanekitWebPopWnd::~PanekitWebPopWnd() = default;

PanekitWebWndImpl* PanekitWebPopWnd::host() const { return static_cast<PanekitWebWndImpl*>(m_reserved); }

bool PanekitWebPopWnd::parse(const std::u16string& json) {
  vp::VPJsonObject object;
  if (!object.jsonParse(winport::Utf16ToUtf8(json))) return false;
  const vp::VPJsonHandle root = object.root();
  m_type = IntOf(root, "type");
  m_width = IntOf(root, "width");
  m_height = IntOf(root, "height");
  // A width or height that is absent or 0 becomes 277 x 183.
  if (m_width == 0) m_width = kDefaultWidth;
  if (m_height == 0) m_height = kDefaultHeight;
  m_position = IntOf(root, "pos");
  m_showTime = IntOf(root, "showTime");
  m_data = TextOf(root, "data");
  // For type 1 the data is the address itself; other types read url separately and keep data for
  // the body or the message.
  m_url = m_type == kTypeUrl ? m_data : TextOf(root, "url");
  m_parsed = true;
  return true;
}

bool PanekitWebPopWnd::show(HWND parent) {
  if (!m_parsed) return false;
  const Hold hold(this);
  // The load result is kept, but a window that was created at all is hidden before a failed load
  // returns false.
  const BOOL loaded = PanekitWebWnd::createWindow(parent, _VP_RECT(), WS_POPUP | WS_CLIPSIBLINGS, WS_EX_TOOLWINDOW);
  if (!windowExists()) return false;
  ::ShowWindow(m_hWnd, SW_HIDE);
  if (!loaded) return false;
  // Advising makes the browser call Invoke; close later passes the cookie back to
  // unadviseEventSink.
  host()->adviseEventSink(static_cast<IDispatch*>(this), &m_cookie);
  rootView().updateView();
  const bool navigated = navigate(m_url.c_str()) != FALSE;
  // The timer starts at navigation, so showTime counts from then rather than from the moment the
  // pop appears; 0 or less sets no timer.
  if (m_showTime > 0 && windowExists()) SetTimer(m_hWnd, kShowTimer, static_cast<UINT>(m_showTime), nullptr);
  return navigated;
}

void PanekitWebPopWnd::close() {
  const Hold hold(this);
  // The page is told before the browser goes. Once the view is destroyed (m_destroyed), the host
  // is left alone and only the base window is destroyed.
  callPage(u"closePopWindow");
  if (!m_destroyed) {
    if (host()->loaded()) host()->unadviseEventSink(m_cookie);
    if (host()->IsWindow()) host()->DestroyWindow();
  }
  PanekitWebWnd::destroyWindow();
}

RECT PanekitWebPopWnd::PlaceOnWorkArea(const RECT& area, int width, int height, int position) {
  switch (position) {
    case 0: {
      const LONG right = area.right - kRightInset;
      // Position 0 is bottom-right, 10 px in from the right: a 1920 x 1040 area with a 277 x 183
      // pop gives (1633, 857, 1910, 1040).
      return RECT {right - width, area.bottom - height, right, area.bottom};
    }
    case 1: return RECT {area.left, area.bottom - height, area.left + width, area.bottom};
    case 2: return RECT {area.left, area.top, area.left + width, area.top + height};
    case 3: return RECT {area.right - width, area.top, area.right, area.top + height};
    // Positions 1 to 3 are bottom-left, top-left and top-right; any other value fills the whole
    // work area.
    default: return area;
  }
}

void PanekitWebPopWnd::onDocumentComplete() {
  if (m_type == kTypeBodyHtml && host()->loaded()) host()->setBodyHtml(m_data);
  if (m_type == kTypeJsonMessage) callPage(u"addJsonMsg", &m_data);
  // The page may have closed the pop meanwhile; an empty page never shows.
  if (!windowExists() || !host()->bodyHasText()) return;
  RECT area {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT place = PlaceOnWorkArea(area, m_width, m_height, m_position);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (windowExists()) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void PanekitWebPopWnd::callPage(const char16_t* function, const std::u16string* argument) {
  // With no argument the array still holds one null entry, but the count passed is 0.
  const WCHAR* arguments[] = {argument != nullptr ? argument->c_str() : nullptr};
  callScriptFuntion(function, argument != nullptr ? 1 : 0, arguments, nullptr);
}

HRESULT PanekitWebPopWnd::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IDispatch && iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG PanekitWebPopWnd::AddRef() { return m_count.increment(); }

ULONG PanekitWebPopWnd::Release() {
  const ULONG left = m_count.decrement();
  // The last Release deletes the pop; the count returned is the local copy, taken before the
  // delete.
  if (left == 0) delete this;
  return left;
}

HRESULT PanekitWebPopWnd::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

HRESULT PanekitWebPopWnd::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT PanekitWebPopWnd::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT PanekitWebPopWnd::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  if (id == kDocumentComplete) {
    const Hold hold(this);
    onDocumentComplete();
  }
  return S_OK;
}

BOOL PanekitWebPopWnd::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result,
                                            DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  const Hold hold(this);
  const PanekitHandledFlag handled(m_handled);
  switch (message) {
    case WM_TIMER:
      if (wParam != kShowTimer) {
        m_handled = FALSE;
        break;
      }
      KillTimer(window, kShowTimer);
      // The timer is killed first so that it fires only once, and the close is posted rather than
      // run inside the timer message.
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    case WM_CLOSE:
      close();
      break;
    case WM_ACTIVATE:
      // Deactivation and click activation are passed to the page's activePopWindow; any other
      // activation is left unhandled.
      if (LOWORD(wParam) == WA_INACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
        callPage(u"activePopWindow");
      } else {
        m_handled = FALSE;
      }
      break;
    default:
      m_handled = FALSE;
      break;
  }
  return handled.answer(result);
}

int PanekitWebPopWnd::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  using namespace vp::dui;
  const Hold hold(this);
  if (args->eventType == kEventKindView && args->eventCode == kEventClick && args->viewId == kCloseButtonId) {
    close();
    return 0;
  }
  if (args->eventType == kEventKindView && args->eventCode == kEventDestroyed) {
    // The base handler runs before m_destroyed is set; after that, close leaves the host alone.
    PanekitWindowExT::onEvent(view, args, frame);
    m_destroyed = true;
    return 0;
  }
  return PanekitWindowExT::onEvent(view, args, frame);
}
