/*
 * Hosts a skinned window for a VPDUIFrame owner. create builds a view tree from the skin manager's
 * layout, registers the window class once and makes a window; WM_NCCREATE binds the HWND to this
 * host in a global map. WindowProc then routes each message through Find, whose shared_ptr keeps
 * the host alive while handle runs, so the host must be owned by a shared_ptr. handle offers each
 * message to the listeners' message maps first, then does layout, off-screen painting, input
 * through FrameInput, movie timers and wheel scrolling. Events go to the primary sink and then the
 * filters until one returns 0. detach cuts the owner and listeners and destroys the window.
 */
#include "vpuifrm/FrameHost.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"
#include "user/User.h"
#include "vpbase/Logging.h"
#include "vpuifrm/FrameInput.h"
#include "vpuifrm/ViewLayout.h"
#include "vpuifrm/ViewPainter.h"
#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

namespace {

constexpr char16_t kClassName[] = u"VPDUIWindow";
// There is no WS_VISIBLE here; runModal shows the window itself once the created event and
// WM_INITDIALOG have run.
constexpr DWORD kModalStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Movie timers carry this tag above the view's handle, out of the range of 32-bit timer ids.
constexpr UINT_PTR kMovieTimerTag = UINT_PTR {0x5644} << 32;
constexpr int kWheelItems = 3;

std::mutex g_lock;

// These are raw pointers keyed by window, guarded by g_lock. Unbind drops an entry at
// WM_NCDESTROY, in detach, or in the host's destructor.
std::map<HWND, FrameHost*>& Frames() {
  static auto* frames = new std::map<HWND, FrameHost*>();  // never destroyed: windows may outlive statics
  return *frames;
}

void Bind(HWND window, FrameHost* host) {
  std::lock_guard<std::mutex> hold(g_lock);
  Frames()[window] = host;
}

void Unbind(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  Frames().erase(window);
}

// shared_from_this is taken under the lock, so the host cannot vanish between lookup and use. It
// needs the host to be owned by a shared_ptr.
std::shared_ptr<FrameHost> Find(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Frames().find(window);
  return found != Frames().end() ? found->second->shared_from_this() : nullptr;
}

// The static local runs once. A class that already exists counts as success, but a real failure is
// cached and never retried.
bool RegisterFrameClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &FrameHost::WindowProc;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Handles resolve through a global registry, so a handle whose view belongs to another frame, or
// no longer exists, gives null.
View* FindInFrame(unsigned handle, const FrameHost* frame) {
  View* view = ViewRegistry::find(handle);
  return view != nullptr && view->frame() == frame ? view : nullptr;
}

// The timer id must be built exactly as in playMovie, as the tag ORed with the view handle, or
// KillTimer misses it.
void StopMovies(View& view, HWND window) {
  if (view.kind() == ViewKind::Movie && view.playing) {
    KillTimer(window, kMovieTimerTag | view.handle());
    view.playing = false;
  }
  for (const std::unique_ptr<View>& child : view.children()) StopMovies(*child, window);
}

// Right and bottom edges are exclusive, and a hidden or unlaid view hides its whole subtree.
// Children are searched last to first, so where they overlap the later child wins; with no child
// hit the view itself is returned.
View* DeepestAt(View& view, POINT point) {
  if (!view.style.visible || !view.laidOut) return nullptr;
  const RECT& r = view.region;
  if (point.x < r.left || point.y < r.top || point.x >= r.right || point.y >= r.bottom) return nullptr;
  for (auto child = view.children().rbegin(); child != view.children().rend(); ++child) {
    if (View* found = DeepestAt(**child, point)) return found;
  }
  return &view;
}

}  // namespace

FrameHost::FrameHost(VPDUIFrame* owner) : m_owner(owner), m_input(std::make_unique<FrameInput>(*this)) {}

FrameHost::~FrameHost() {
  if (m_window != nullptr) Unbind(m_window);
}

LRESULT FrameHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the this pointer that create passed to CreateWindowExW. Messages arriving
  // before it find no binding and get default handling.
  if (message == WM_NCCREATE) {
    auto* host = static_cast<FrameHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    host->m_window = window;
    // The layered flag chooses whether painting goes through showLayered or a device-context copy.
    host->m_layered = (reinterpret_cast<CREATESTRUCTW*>(lParam)->dwExStyle & WS_EX_LAYERED) != 0;
    Bind(window, host);
  }
  const std::shared_ptr<FrameHost> host = Find(window);
  if (host == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return host->handle(window, message, wParam, lParam);
}

// init is refused once a window exists or after detach. The manager and primary listener are
// stored even when the manager lookup fails.
bool FrameHost::init(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map) {
  if (m_window != nullptr || m_detached) return false;
  m_managerHandle = manager;
  m_primary = Listener {map, sink};
  return SkinManager::find(manager) != nullptr;
}

bool FrameHost::addFilter(ATL::CMessageMap* map, IVPDUIFrameEvent* sink) {
  // A pair already present returns true without being added again; a pair with both members null
  // is refused.
  if (m_detached || (map == nullptr && sink == nullptr)) return false;
  for (const Listener& filter : m_filters) {
    if (filter.map == map && filter.sink == sink) return true;
  }
  m_filters.push_back(Listener {map, sink});
  return true;
}

// A copy is returned so that listeners may add filters or detach during dispatch without
// invalidating the loop.
std::vector<FrameHost::Listener> FrameHost::listeners() const {
  std::vector<Listener> all;
  if (m_primary.map != nullptr || m_primary.sink != nullptr) all.push_back(m_primary);
  all.insert(all.end(), m_filters.begin(), m_filters.end());
  return all;
}

std::unique_ptr<View> FrameHost::buildLayout(const std::u16string& id, int* width, int* height) {
  if (m_skin == nullptr) return nullptr;
  const std::shared_ptr<const LayoutDocument> layout = m_skin->layout(id);
  if (layout == nullptr) return nullptr;
  std::unique_ptr<View> root = BuildViews(layout->root, this);
  root->layoutRoot = true;
  // The layout's own size is what placement uses when the caller's rectangle is empty.
  if (width != nullptr) *width = layout->width;
  if (height != nullptr) *height = layout->height;
  return root;
}

RECT FrameHost::placement(HWND parent, DWORD style, const _VP_RECT& rect, int width, int height) const {
  // The caller's rectangle is used only when it has positive width and height. Otherwise the
  // window is centred on the parent's client area (for a child), the parent's window rectangle, or
  // the work area. For example, a 1920 x 1080 work area and a 400 x 300 layout give left 760 and
  // top 390.
  if (rect.right > rect.left && rect.bottom > rect.top) return RECT {rect.left, rect.top, rect.right, rect.bottom};
  RECT around {0, 0, 0, 0};
  if (parent != nullptr && IsWindow(parent)) {
    if ((style & WS_CHILD) != 0) {
      GetClientRect(parent, &around);
    } else {
      GetWindowRect(parent, &around);
    }
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  }
  const int left = around.left + (around.right - around.left - width) / 2;
  const int top = around.top + (around.bottom - around.top - height) / 2;
  return RECT {left, top, left + width, top + height};
}

HWND FrameHost::create(const std::u16string& layoutId, HWND parent, const _VP_RECT& rect, DWORD style,
                       DWORD exStyle) {
  if (m_detached) return nullptr;
  if (m_window != nullptr) {
    LOG(ERROR) << "skinned window \"" << winport::Utf16ToUtf8(layoutId) << "\" not made: the object has a window";
    return nullptr;
  }
  m_skin = SkinManager::find(m_managerHandle);
  if (m_skin == nullptr) {
    LOG(ERROR) << "skinned window \"" << winport::Utf16ToUtf8(layoutId) << "\" not made: no manager "
               << m_managerHandle;
    return nullptr;
  }
  int width = 0;
  int height = 0;
  std::unique_ptr<View> root = buildLayout(layoutId, &width, &height);
  if (root == nullptr || !RegisterFrameClass()) return nullptr;
  const RECT area = placement(parent, style, rect, width, height);
  // The rectangle may span more than an int holds; the window system clamps what it gets.
  const int askedWidth = static_cast<int>(std::min<long long>(std::numeric_limits<int>::max(), 0LL + area.right - area.left));
  const int askedHeight = static_cast<int>(std::min<long long>(std::numeric_limits<int>::max(), 0LL + area.bottom - area.top));
  // The tree is stored before CreateWindowExW because messages sent during creation already reach
  // handle, which does nothing without m_root. m_layoutDue makes the first paint lay the tree out.
  m_root = std::move(root);
  m_layoutDue = true;
  // WS_VISIBLE is stripped so the window shows only after the created event and WM_INITDIALOG.
  const HWND made = CreateWindowExW(exStyle, kClassName, u"", style & ~WS_VISIBLE, area.left, area.top, askedWidth,
                                    askedHeight, parent, nullptr, nullptr, this);
  if (made == nullptr) {
    LOG(ERROR) << "skinned window \"" << winport::Utf16ToUtf8(layoutId) << "\" not made: error " << GetLastError();
    m_root.reset();
    return nullptr;
  }
  RECT client {};
  GetClientRect(made, &client);
  // A window smaller than asked is only logged; creation goes on.
  if (client.right < askedWidth || client.bottom < askedHeight) {
    LOG(ERROR) << "skinned window \"" << winport::Utf16ToUtf8(layoutId) << "\" asked for " << askedWidth << " x "
               << askedHeight << ", beyond what a window may take: made " << client.right << " x " << client.bottom;
  }
  const auto keep = shared_from_this();
  FrameEvent created;
  created.code = kEventCreated;
  raise(m_root->handle(), *m_root, created);
  // A listener may have destroyed the window, or detached the host, during the created event.
  // WM_NCDESTROY then cleared m_window, hence the recheck here and at the return.
  if (IsWindow(made) && made == m_window) SendMessageW(made, WM_INITDIALOG, 0, 0);
  if (IsWindow(made) && made == m_window && (style & WS_VISIBLE) != 0) {
    ShowWindow(made, SW_SHOW);
    if (m_layered) renderNow();
  }
  return IsWindow(made) && made == m_window ? made : nullptr;
}

int FrameHost::runModal(const std::u16string& layoutId, HWND owner, const _VP_RECT& rect) {
  const auto keep = shared_from_this();
  // The run exists from creation on, so that WM_INITDIALOG may already end it.
  ModalRun run;
  // The outer run is saved so modal runs on one host nest. It is restored only if m_modal still
  // points at this run.
  ModalRun* outer = m_modal;
  m_modal = &run;
  const HWND window = create(layoutId, owner, rect, kModalStyle, 0);
  if (window == nullptr) {
    m_modal = outer;
    return -1;
  }
  if (!run.ended) {
    ShowWindow(window, SW_SHOW);
    if (m_layered) renderNow();
  }
  // EnableWindow returns nonzero when the owner was already disabled. The owner is therefore
  // re-enabled below only if this call disabled it.
  const bool ownerDisabled = !run.ended && owner != nullptr && IsWindow(owner) && !EnableWindow(owner, FALSE);
  MSG message {};
  while (!run.ended && IsWindow(window)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The loops outside end too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // -1 is a GetMessageW error, which also ends the loop.
    if (got == -1) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (m_modal == &run) m_modal = outer;
  if (IsWindow(window)) DestroyWindow(window);
  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The result is -1 when create failed, the window closed, or the loop broke without endModal.
  return run.ended ? run.code : -1;
}

bool FrameHost::endModal(int code) {
  // The first endModal wins; later calls, or calls with no run, return false.
  if (m_modal == nullptr || m_modal->ended) return false;
  m_modal->ended = true;
  m_modal->code = code;
  // The run may wait for a message.
  if (m_window != nullptr) PostMessageW(m_window, WM_NULL, 0, 0);
  return true;
}

bool FrameHost::destroy() { return m_window != nullptr && DestroyWindow(m_window); }

bool FrameHost::center() {
  if (m_window == nullptr) return false;
  RECT current {};
  GetWindowRect(m_window, &current);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE));
  // The window's current size is passed so placement only recentres it; SWP_NOSIZE keeps the size
  // as it is.
  const RECT area = placement(GetParent(m_window), style, _VP_RECT(), current.right - current.left,
                              current.bottom - current.top);
  return SetWindowPos(m_window, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FrameHost::detach() {
  // The flag is set and the listeners are cleared before DestroyWindow, so the WM_DESTROY that
  // follows raises nothing to anyone.
  m_detached = true;
  m_owner = nullptr;
  m_primary = Listener {nullptr, nullptr};
  m_filters.clear();
  const HWND window = m_window;
  if (window != nullptr && !DestroyWindow(window)) {
    // Not this thread's window: it lives on with the default handling.
    Unbind(window);
    m_window = nullptr;
  }
}

bool FrameHost::callMaps(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (const Listener& listener : listeners()) {
    // A listener may detach the host mid-loop; dispatch then stops at once. The first map that
    // handles the message supplies the result.
    if (m_detached) return false;
    if (listener.map == nullptr) continue;
    LRESULT answer = 0;
    if (listener.map->ProcessWindowMessage(window, message, wParam, lParam, answer, 0)) {
      *result = answer;
      return true;
    }
  }
  return false;
}

int FrameHost::raise(unsigned about, const View& source, const FrameEvent& event) {
  if (m_detached) return -1;
  const auto keep = shared_from_this();
  // The tag is copied so its c_str stays valid even if a listener removes the view.
  const std::u16string viewTag = source.tag;
  VPEventContainerArgs args {event.kind, source.id, viewTag.c_str(), event.code, event.itemIndex,
                             event.itemId, event.itemState, event.clickTag.c_str()};
  for (const Listener& listener : listeners()) {
    if (m_detached) break;
    if (listener.sink == nullptr) continue;
    // Each sink gets its own copy, so changes one sink makes to the arguments never reach the
    // next. A sink returning 0 ends dispatch with 0.
    VPEventContainerArgs copy = args;
    if (listener.sink->onEvent(VPDUIView(about), &copy, m_owner) == 0) return 0;
  }
  return -1;
}

LRESULT FrameHost::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCDESTROY is handled before the maps: it unbinds the window and frees per-window state.
  if (message == WM_NCDESTROY) {
    onFinalMessage(window);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  const bool taken = callMaps(window, message, wParam, lParam, &result);
  // The maps see WM_DESTROY first, but the destroyed event is raised whether or not one took it.
  if (message == WM_DESTROY) {
    onDestroy();
    return taken ? result : 0;
  }
  if (taken || m_root == nullptr) return taken ? result : DefWindowProcW(window, message, wParam, lParam);
  // For WM_MOUSEWHEEL these coordinates are on screen and are converted below; the other mouse
  // cases use them as they stand.
  const POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        m_layoutDue = true;
        update(true);
      }
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 means the background is never erased; WM_PAINT draws the whole surface.
      return 1;
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_NCHITTEST:
      return m_input->hitTest(window, lParam);
    case WM_MOUSEMOVE:
      m_input->moved(point);
      return 0;
    case WM_LBUTTONDOWN:
      m_input->pressed(window, point);
      return 0;
    case WM_LBUTTONUP:
      m_input->released(point);
      return 0;
    case WM_CAPTURECHANGED:
      m_input->captureLost();
      return 0;
    case WM_TIMER:
      // Only timers carrying the movie tag are consumed; any other timer falls through to default
      // handling.
      if (stepMovie(wParam)) return 0;
      break;
    case WM_MOUSEWHEEL: {
      POINT client = point;
      ScreenToClient(window, &client);
      // A notch scrolls three items; down is away from the user.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Integer division drops partial notches: a delta of -240 is -2 notches, which scrolls 6
      // items down, while a delta of 60 does nothing.
      if (notches != 0 && scrollListAt(client, -notches * kWheelItems)) return 0;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void FrameHost::onDestroy() {
  if (m_root == nullptr) return;
  // Movie timers are killed while the window still exists to own them.
  StopMovies(*m_root, m_window);
  FrameEvent destroyed;
  destroyed.code = kEventDestroyed;
  raise(m_root->handle(), *m_root, destroyed);
}

void FrameHost::onFinalMessage(HWND window) {
  Unbind(window);
  if (m_window == window) m_window = nullptr;
  // A fresh FrameInput drops hover and capture state that refers to the old views, so the host can
  // make a window again.
  m_input = std::make_unique<FrameInput>(*this);
  m_root.reset();
  m_resized.clear();
  m_surface.release();
}

void FrameHost::changed(bool geometry) {
  if (geometry) m_layoutDue = true;
  if (m_window != nullptr) InvalidateRect(m_window, nullptr, FALSE);
}

// update lays out at once and raises resized events; changed only marks and invalidates.
void FrameHost::update(bool relayout) {
  if (relayout) m_layoutDue = true;
  if (m_layoutDue) layOut(true);
  if (m_window != nullptr) InvalidateRect(m_window, nullptr, FALSE);
}

// This lays out without raising events; resized handles stay queued for the next raiseResized.
void FrameHost::ensureLayout() {
  if (m_layoutDue) layOut(false);
}

void FrameHost::layOut(bool raiseWhatChanged) {
  // While the window is minimised, layout is skipped and m_layoutDue stays true, so it runs on
  // restore.
  if (m_root == nullptr || m_window == nullptr || IsIconic(m_window)) return;
  const auto keep = shared_from_this();
  RECT client {};
  GetClientRect(m_window, &client);
  std::vector<unsigned> changedViews;
  LayOutViews(*m_root, client.right, client.bottom, &changedViews);
  m_layoutDue = false;
  // Handles are deduplicated, so a view resized twice before the events go out is reported once.
  for (unsigned handle : changedViews) {
    if (std::find(m_resized.begin(), m_resized.end(), handle) == m_resized.end()) m_resized.push_back(handle);
  }
  placeRealChildren(*m_root);
  if (raiseWhatChanged) raiseResized();
}

void FrameHost::raiseResized() {
  // The guard stops re-entry: a listener that lays out again only appends to the queue, which this
  // loop drains. Each handle is looked up again because listeners may remove views.
  if (m_raisingResized) return;
  m_raisingResized = true;
  const auto keep = shared_from_this();
  while (!m_resized.empty() && !m_detached) {
    const unsigned handle = m_resized.front();
    m_resized.erase(m_resized.begin());
    if (View* view = FindInFrame(handle, this)) {
      FrameEvent resized;
      resized.code = kEventResized;
      raise(handle, *view, resized);
    }
  }
  m_raisingResized = false;
}

void FrameHost::placeRealChildren(View& view) {
  // A Real view mirrors a child window found by dialog id; its region and shown state are copied
  // onto that window.
  if (view.kind() == ViewKind::Real && view.style.childId != 0) {
    if (const HWND child = GetDlgItem(m_window, static_cast<int>(view.style.childId))) {
      const RECT& r = view.region;
      SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      const bool shown = view.isShown();
      const bool childShown = (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) != 0;
      // SW_SHOWNA shows the child without activating it.
      if (shown != childShown) ShowWindow(child, shown ? SW_SHOWNA : SW_HIDE);
    }
  }
  for (const std::unique_ptr<View>& child : view.children()) placeRealChildren(*child);
}

bool FrameHost::render() {
  if (m_root == nullptr || m_window == nullptr || m_skin == nullptr) return false;
  RECT client {};
  GetClientRect(m_window, &client);
  const HDC dc = m_surface.prepare(client.right, client.bottom);
  GpGraphics* graphics = nullptr;
  // The surface matches the client size and is cleared to zero before the tree is painted onto it.
  if (dc == nullptr || GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return false;
  GdipGraphicsClear(graphics, 0);
  PaintViews(graphics, *m_root, *m_skin);
  GdipDeleteGraphics(graphics);
  return true;
}

void FrameHost::paint(HWND window) {
  const auto keep = shared_from_this();
  if (m_layoutDue) layOut(true);
  PAINTSTRUCT paintStruct {};
  const HDC dc = BeginPaint(window, &paintStruct);
  // Layout above can raise events that destroy the window, so the host must still own it before
  // drawing.
  if (m_window == window && render()) {
    if (m_layered) {
      m_surface.showLayered(window);
    } else if (dc != nullptr) {
      m_surface.copyTo(dc);
    }
  }
  EndPaint(window, &paintStruct);
}

bool FrameHost::renderNow() {
  if (m_window == nullptr) return false;
  const auto keep = shared_from_this();
  if (m_layoutDue) layOut(true);
  // m_window is checked again because the layout can raise events that destroy the window.
  if (m_window == nullptr || !render()) return false;
  if (m_layered) {
    m_surface.showLayered(m_window);
    return true;
  }
  const HDC dc = GetDC(m_window);
  if (dc == nullptr) return false;
  m_surface.copyTo(dc);
  ReleaseDC(m_window, dc);
  return true;
}

void FrameHost::removeView(View* view) {
  if (view == nullptr || view->parent() == nullptr) return;
  View* parent = view->parent();
  // Removing the selected item clears the parent's selection.
  if (parent->selectedItem == view->handle()) parent->selectedItem = 0;
  if (m_window != nullptr) StopMovies(*view, m_window);
  parent->remove(view);
  changed(true);
}

void FrameHost::setDrawState(View& item, int state) {
  if (item.drawState == state) return;
  item.drawState = state;
  changed(false);
  View* host = item.parent();
  if (host == nullptr) return;
  FrameEvent event;
  event.kind = kEventKindDrawState;
  // The event is raised on the parent view, with the item's handle as the subject and its index
  // and id in the event.
  event.itemIndex = host->indexOf(&item);
  event.itemId = item.id;
  event.itemState = state;
  raise(item.handle(), *host, event);
}

void FrameHost::selectItem(View& host, View& item) {
  const auto keep = shared_from_this();
  const unsigned itemHandle = item.handle();
  const unsigned previous = host.selectedItem;
  // The selection is written even when unchanged. Re-selecting the same item raises no draw-state
  // events.
  host.selectedItem = itemHandle;
  if (previous == itemHandle) return;
  if (View* old = FindInFrame(previous, this)) {
    // The old item returns to hover when the pointer is still over it, otherwise to normal.
    setDrawState(*old, m_input->hoverItem() == previous ? kDrawStateHover : kDrawStateNormal);
  }
  if (View* now = FindInFrame(itemHandle, this)) setDrawState(*now, kDrawStateSelected);
}

void FrameHost::scrollIntoView(View& list, unsigned item) {
  ensureLayout();
  const View* shown = FindInFrame(item, this);
  if (shown == nullptr || shown->parent() != &list || !list.laidOut) return;
  if (shown->region.top < list.region.top) {
    list.topItem = item;
    changed(true);
    return;
  }
  if (shown->region.bottom <= list.region.bottom) return;
  // The first item from which the list's height reaches down to the bottom of this one.
  const int index = list.indexOf(shown);
  int height = 0;
  for (int i = index; i >= 0; --i) {
    const View& above = *list.children()[i];
    height += above.region.bottom - above.region.top;
    if (height >= list.region.bottom - list.region.top || i == 0) {
      list.topItem = above.handle();
      break;
    }
  }
  changed(true);
}

bool FrameHost::scrollListAt(POINT point, int items) {
  View* list = viewAt(point);
  while (list != nullptr && list->kind() != ViewKind::List) list = list->parent();
  if (list == nullptr || list->children().empty()) return false;
  const View* top = FindInFrame(list->shownTopItem, this);
  const int from = top != nullptr ? list->indexOf(top) : 0;
  const int last = static_cast<int>(list->children().size()) - 1;
  // The result is clamped to the list's items: from index 2 with one notch down (items 3) it moves
  // to 5, and with 4 items it moves to 3.
  const int to = std::clamp(from + items, 0, last);
  list->topItem = list->children()[to]->handle();
  update(true);
  return true;
}

void FrameHost::selectTab(View& host, View& item) {
  const auto keep = shared_from_this();
  const unsigned hostHandle = host.handle();
  const unsigned itemHandle = item.handle();
  selectItem(host, item);
  // The views are looked up again because selectItem's draw-state events may have removed them or
  // changed the selection; the tab event is raised only if the selection still holds.
  View* stillHost = FindInFrame(hostHandle, this);
  View* stillItem = FindInFrame(itemHandle, this);
  if (stillHost == nullptr || stillItem == nullptr || stillHost->selectedItem != itemHandle) return;
  FrameEvent selected;
  selected.kind = kEventKindTab;
  selected.code = kEventTabSelected;
  selected.itemIndex = stillHost->indexOf(stillItem);
  selected.itemId = stillItem->id;
  raise(hostHandle, *stillHost, selected);
}

bool FrameHost::playMovie(View& movie) {
  if (m_window == nullptr) return false;
  if (movie.playing) return true;
  // With no timer procedure, ticks arrive as WM_TIMER in handle, which passes them to stepMovie.
  if (SetTimer(m_window, kMovieTimerTag | movie.handle(), static_cast<UINT>(movie.style.interval), nullptr) == 0) {
    return false;
  }
  movie.playing = true;
  return true;
}

// stopMovie always rewinds to frame 0 and returns true, even for a movie that was not playing.
bool FrameHost::stopMovie(View& movie) {
  if (movie.playing && m_window != nullptr) KillTimer(m_window, kMovieTimerTag | movie.handle());
  movie.playing = false;
  movie.movieFrame = 0;
  changed(false);
  return true;
}

bool FrameHost::stepMovie(UINT_PTR timer) {
  // The upper 32 bits must equal the tag; the lower 32 bits hold the view handle.
  if ((timer & ~UINT_PTR {0xFFFFFFFF}) != kMovieTimerTag) return false;
  View* movie = FindInFrame(static_cast<unsigned>(timer & 0xFFFFFFFF), this);
  if (movie == nullptr || !movie->playing) {
    // A timer whose view is gone or stopped is killed here, so stale ticks end.
    KillTimer(m_window, timer);
    return true;
  }
  const SkinImage* strip = m_skin != nullptr && !movie->style.skin.empty() ? m_skin->image(movie->style.skin) : nullptr;
  const int frames = strip != nullptr ? strip->frameCount() : 1;
  // Frames cycle modulo the strip's frame count; without a strip, frames is 1 and the frame stays
  // 0.
  movie->movieFrame = (movie->movieFrame + 1) % frames;
  changed(false);
  return true;
}

View* FrameHost::viewAt(POINT point) {
  // Layout runs first so that regions are current before the hit test.
  ensureLayout();
  return m_root != nullptr ? DeepestAt(*m_root, point) : nullptr;
}

}  // namespace dui
}  // namespace vp
