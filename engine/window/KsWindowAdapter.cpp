/*
 * Turns one native window's messages into engine events and paints the window from an off-screen
 * device. processMessage lets a process-wide test hook answer first, then sends the messages it
 * knows to the owner view through the event dispatcher; its return value tells the caller whether
 * the default procedure is skipped. The device follows the client size, and paint sends a paint
 * event into it before copying it to the window, with UpdateLayeredWindow for layered windows and
 * BitBlt otherwise. The mouse handling keeps the last mouse event to compute movement and makes up
 * the releases that a non-client drag swallows.
 */
#include "window/KsWindowAdapter.h"

#include <algorithm>

#include "accessibility/KsAccessibleBridge.h"
#include "accessibility/KsAccessibleFactories.h"
#include "oleacc/LresultFromObject.h"
#include "paint/KsPainter.h"
#include "scene/KsEventDispatcher.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "user/User.h"
#include "window/KsWindow.h"

namespace {

// The work area grows by this much on every side for a maximised window: its shadow lies outside.
constexpr int kMaximisedOverhang = 2;

// One hook for the process, shared by every adapter; empty until a test sets one.
KsWindowAdapter::MessageHook& Hook() {
  static KsWindowAdapter::MessageHook hook;
  return hook;
}

// Packed points are signed 16-bit words: a drag beyond the window's left or top edge is negative.
KsPoint PointOf(LPARAM lParam) { return KsPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

// Outer rectangle as position and size: a window from 100 to 740 is 640 wide.
KsRect WindowRectOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return KsRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

KsSize ClientSizeOf(HWND window) {
  RECT client {};
  if (!GetClientRect(window, &client)) return KsSize();
  return KsSize(client.right - client.left, client.bottom - client.top);
}

}  // namespace

void KsWindowAdapter::setMessageHookForTesting(MessageHook hook) { Hook() = std::move(hook); }

const ClassRecord* KsWindowAdapter::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsWindowAdapter", ksTypeId("WAER"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsWindowAdapter));
  return record;
}

const ClassRecord* KsWindowAdapter::classRecord() const { return staticClassRecord(); }

KsWindowAdapter::~KsWindowAdapter() { delete m_lastMouseEvent; }

// Until this runs m_owner is null, so send() reaches no view and paint() draws nothing. The device
// takes the client size only when both sides are positive.
void KsWindowAdapter::attach(KsWindow* window, HWND handle, KsRttiObject* owner) {
  m_window = window;
  m_handle = handle;
  m_owner = owner;
  m_attached = true;
  readLayered(handle);
  const KsSize client = ClientSizeOf(handle);
  if (client.width > 0 && client.height > 0) m_device.resize(client);
}

// From here send() finds no view, so messages still arriving during destruction reach no item.
void KsWindowAdapter::clearOwner() {
  m_owner = nullptr;
  m_window = nullptr;
}

void KsWindowAdapter::readLayered(HWND window) {
  m_layered = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

KsGraphicsView* KsWindowAdapter::ownerView() const { return ksCast<KsGraphicsView>(m_owner); }

// Events reach the owner only when it is a graphics view; any other owner gets nothing.
void KsWindowAdapter::send(KsEvent* event) {
  if (KsGraphicsView* view = ownerView()) KsEventDispatcher::instance()->sendToView(view, event);
}

void KsWindowAdapter::onShow(int showCommand) {
  KsWinOnShowEvent event;
  event.setWindow(m_window);
  event.setShowCommand(showCommand);
  send(&event);
  // Read again after the show event, whose receivers may have changed the extended style.
  if (m_handle != nullptr) readLayered(m_handle);
}

void KsWindowAdapter::invalidate(const KsRect& rect) {
  if (m_handle == nullptr) return;
  // Edges are inclusive: left 0 and right 9 become a RECT ending at 10. An inverted rectangle
  // stands for the whole window and erases the whole device.
  if (rect.right >= rect.left && rect.bottom >= rect.top) {
    m_device.erase(rect, true);
    const RECT area {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    InvalidateRect(m_handle, &area, TRUE);
  } else {
    m_device.erase(KsRect(), true);
    InvalidateRect(m_handle, nullptr, TRUE);
  }
}

void KsWindowAdapter::paint(HDC dc, const RECT* updateRect) {
  // Unattached there is no window to draw on (and GetDC(NULL) would be the screen).
  if (!m_attached || m_handle == nullptr || IsIconic(m_handle)) return;
  const KsSize size = m_device.size();
  const KsSize client = ClientSizeOf(m_handle);
  if (size.width <= 0 || size.height <= 0 || client.width <= 0 || client.height <= 0) return;
  // A layered window is updated through UpdateLayeredWindow with the window's own DC, and a call
  // outside WM_PAINT has no DC; both take one here and release it at the end.
  const bool takeDc = m_layered || dc == nullptr;
  const HDC target = takeDc ? GetDC(m_handle) : dc;
  if (target == nullptr) return;
  m_device.begin();
  {
    // Scoped so the painter is gone before m_device.end().
    KsPainter painter(&m_device);
    KsRectF exposed;
    if (updateRect != nullptr) {
      exposed = KsRectF(updateRect->left, updateRect->top, updateRect->right - updateRect->left,
                        updateRect->bottom - updateRect->top);
    }
    if (m_owner != nullptr) {
      KsPaintEvent event;
      event.setWindow(m_window);
      event.setExposedRect(exposed);
      event.setPainter(&painter);
      send(&event);
    }
    // The owner may have destroyed the window while it painted.
    if (m_handle != nullptr && IsWindow(m_handle)) {
      if (m_layered) {
        const KsRect window = WindowRectOf(m_handle);
        const POINT position {window.left, window.top};
        const SIZE windowSize {window.width(), window.height()};
        const POINT origin {0, 0};
        // Source-over with constant alpha 255 and per-pixel alpha: the device's own alpha decides
        // how transparent each pixel of the window is.
        const BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(m_handle, target, &position, &windowSize, m_device.dc(), &origin, 0, &blend, ULW_ALPHA);
      } else {
        BitBlt(target, 0, 0, size.width, size.height, m_device.dc(), 0, 0, SRCCOPY);
      }
    }
  }
  m_device.end();
  if (takeDc && m_handle != nullptr) ReleaseDC(m_handle, target);
}

bool KsWindowAdapter::processMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  {
    // A copy: the hook may replace itself while it runs.
    const MessageHook hook = Hook();
    // A hook that returns true answers the message alone, with its own *result.
    if (hook && hook(window, message, wParam, lParam, result)) return true;
  }
  *result = 0;
  // Application messages go to receivers as window events and then on to the default procedure.
  if (message >= WM_USER) {
    KsWindowEvent event(window, message, wParam, lParam);
    send(&event);
    return false;
  }
  switch (message) {
    // False leaves a message to the default procedure; true means it is answered here and the
    // default procedure is skipped.
    case WM_NCDESTROY:
    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
      return false;
    case WM_GETOBJECT:
      return onGetObject(wParam, lParam, result);
    case WM_SIZE:
      onSize(window, wParam, lParam);
      return false;
    case WM_MOVE:
      onMove(window, lParam);
      return true;
    // Answered with 0 and no default handling: WM_NCCALCSIZE then keeps the whole window as client
    // area, and WM_NCPAINT paints no frame.
    case WM_NCCALCSIZE:
    case WM_TIMER:
    case WM_NCPAINT:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
      return true;
    case WM_NCHITTEST:
      *result = onHitTest(window, lParam);
      return true;
    case WM_GETMINMAXINFO: {
      RECT area {};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Example: a work area from 0,0 to 1920,1040 gives a maximised size of 1924 by 1044 at
      // -2,-2.
      const POINT size {area.right - area.left + 2 * kMaximisedOverhang, area.bottom - area.top + 2 * kMaximisedOverhang};
      info->ptMaxSize = size;
      info->ptMaxTrackSize = size;
      info->ptMaxPosition = POINT {area.left - kMaximisedOverhang, area.top - kMaximisedOverhang};
      return true;
    }
    case WM_PAINT: {
      RECT update {};
      // Read before BeginPaint, which validates the region and would leave no update rectangle.
      const bool hasUpdate = GetUpdateRect(window, &update, TRUE) != 0;
      PAINTSTRUCT paintStruct {};
      const HDC dc = BeginPaint(window, &paintStruct);
      paint(dc, hasUpdate ? &update : nullptr);
      EndPaint(window, &paintStruct);
      return true;
    }
    case WM_ERASEBKGND: {
      KsEraseBkgndEvent event;
      event.setWindow(m_window);
      send(&event);
      *result = 1;
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      KsKeyDownEvent event(wParam, lParam);
      send(&event);
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      KsKeyUpEvent event(wParam, lParam);
      send(&event);
      return true;
    }
    case WM_CHAR: {
      KsCharEvent event(wParam, lParam);
      send(&event);
      return true;
    }
    case WM_COMMAND:
      // An accepted command is answered with the event's result; an unaccepted one goes to the
      // default procedure, which carries out system commands.
      return sendCommand<KsWinCommandEvent>(wParam, lParam, result);
    case WM_SYSCOMMAND:
      return sendCommand<KsWinSysCommandEvent>(wParam, lParam, result);
    case WM_DROPFILES:
      // Only frees the drop handle; the files are not read here.
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return true;
    case WM_GETTEXT:
      return onGetText(wParam, lParam, result);
    // A double click sends its own event and then a press, so receivers also see a down for the
    // second click.
    case WM_LBUTTONDBLCLK:
      sendMouse<KsMouseDbClickEvent>(window, lParam, KsMouseEvent::LeftButton, false);
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      // Capture keeps moves and the release coming while the button is held outside the window.
      SetCapture(window);
      sendMouse<KsMouseDownEvent>(window, lParam, KsMouseEvent::LeftButton, false);
      return true;
    case WM_LBUTTONUP:
      sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::LeftButton, false);
      ReleaseCapture();
      return true;
    case WM_RBUTTONDOWN:
    // A right double click counts as a plain press.
    case WM_RBUTTONDBLCLK:
      SetCapture(window);
      sendMouse<KsMouseDownEvent>(window, lParam, KsMouseEvent::RightButton, false);
      return true;
    case WM_RBUTTONUP:
      sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::RightButton, false);
      ReleaseCapture();
      return true;
    case WM_MBUTTONDOWN:
      SetCapture(window);
      sendMouse<KsMouseDownEvent>(window, lParam, KsMouseEvent::MiddleButton, false);
      return true;
    case WM_MBUTTONDBLCLK:
      // A middle double click sends only its own event, with no capture and no press.
      sendMouse<KsMouseDbClickEvent>(window, lParam, KsMouseEvent::MiddleButton, false);
      return true;
    case WM_MBUTTONUP:
      sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::MiddleButton, false);
      ReleaseCapture();
      return true;
    case WM_MOUSEMOVE:
      if (m_ncToClientPending) {
        m_ncToClientPending = false;
        KsMouseNcToClientEvent back;
        send(&back);
      }
      // The pointer went from a caption drag straight onto the client area: the drag is over.
      endNonClientPress(window, lParam, false);
      sendMouse<KsMouseMoveEvent>(window, lParam, KsMouseEvent::NoButton, false);
      return true;
    case WM_MOUSEWHEEL:
      onWheel(window, wParam, lParam);
      return true;
    // Non-client input: the default handling moves or sizes the window afterwards.
    case WM_NCLBUTTONDBLCLK:
      // Non-client messages carry a screen point, and the hit-test code from wParam goes along as
      // message data.
      sendMouse<KsMouseDbClickEvent>(window, lParam, KsMouseEvent::LeftButton, true, wParam);
      [[fallthrough]];
    case WM_NCLBUTTONDOWN:
      m_ncLeftDown = true;
      sendMouse<KsMouseDownEvent>(window, lParam, KsMouseEvent::LeftButton, true, wParam);
      // False lets the default procedure run its move or size loop for the press.
      return false;
    case WM_NCLBUTTONUP:
      m_ncLeftDown = false;
      sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::LeftButton, true, wParam);
      return false;
    case WM_NCRBUTTONDOWN:
      m_ncRightDown = true;
      sendMouse<KsMouseDownEvent>(window, lParam, KsMouseEvent::RightButton, true, wParam);
      return false;
    case WM_NCRBUTTONDBLCLK:
      sendMouse<KsMouseDbClickEvent>(window, lParam, KsMouseEvent::RightButton, true, wParam);
      return false;
    case WM_NCRBUTTONUP:
      m_ncRightDown = false;
      sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::RightButton, true, wParam);
      return false;
    case WM_NCMOUSEMOVE:
      onNonClientMove(window, lParam);
      return false;
    default:
      return false;
  }
}

void KsWindowAdapter::onSize(HWND window, WPARAM wParam, LPARAM lParam) {
  // A minimised or empty client keeps the buffer it has.
  const KsSize client = ClientSizeOf(window);
  if (wParam != SIZE_MINIMIZED && client.width > 0 && client.height > 0) m_device.resize(client);
  const KsRect outer = WindowRectOf(window);
  KsResizeEvent event;
  event.setSizeType(static_cast<int>(wParam));
  event.setWindow(window);
  event.setWindowSize(KsSizeF(outer.width(), outer.height()));
  // The low and high words of lParam are the new client width and height, unsigned.
  event.setSize(KsSizeF(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))));
  event.setWindowRect(outer);
  send(&event);
  // Repaints at once at the new size, without waiting for WM_PAINT.
  paint(nullptr, nullptr);
}

void KsWindowAdapter::onMove(HWND window, LPARAM lParam) {
  const KsRect outer = WindowRectOf(window);
  KsMoveEvent event;
  event.setPos(PointOf(lParam));
  event.setSize(KsSize(outer.width(), outer.height()));
  send(&event);
}

LRESULT KsWindowAdapter::onHitTest(HWND window, LPARAM lParam) {
  const KsPoint screen = PointOf(lParam);
  POINT client {screen.x, screen.y};
  KsGraphicsView* view = ownerView();
  // Without a view, or when the point cannot be converted, the whole window answers as caption.
  if (view == nullptr || !ScreenToClient(window, &client)) return HTCAPTION;
  KsNcHitTestEvent event;
  event.setResult(HTCAPTION);
  event.setWindow(window);
  event.setWindowRect(WindowRectOf(window));
  event.setWindowPos(KsPoint(client.x, client.y));
  event.setScreenPos(screen);
  event.setViewportPos(view->mapWindowToViewport(KsPoint(client.x, client.y)));
  send(&event);
  return event.result();
}

bool KsWindowAdapter::onGetText(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const KsGraphicsView* view = ownerView();
  KsGraphicsScene* scene = view != nullptr ? view->scene() : nullptr;
  const KsGraphicsItem* frame = scene != nullptr ? scene->roleItem(KsGraphicsScene::FrameWindowItem) : nullptr;
  if (frame == nullptr) return false;
  KsString text = frame->accessibleName();
  if (text.isEmpty()) text = frame->objectName();
  // An empty name answers with 0 and skips the default handling; the buffer is not touched.
  if (text.isEmpty()) return true;
  auto* buffer = reinterpret_cast<char16_t*>(lParam);
  if (wParam == 0 || buffer == nullptr) return false;
  // Leaves room for the terminator: wParam 5 and the 8-unit name "Settings" copy 4 units and write
  // the terminator at index 4.
  const int copied = std::min(text.length(), static_cast<int>(std::min<WPARAM>(wParam - 1, 0x7FFFFFFF)));
  std::copy(text.data(), text.data() + copied, buffer);
  buffer[copied] = u'\0';
  // The default handling answers the window's own text afterwards.
  *result = 0;
  return false;
}

bool KsWindowAdapter::onGetObject(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The object id is a 32-bit LONG whatever the width of lParam: -4 arrives as 0xFFFFFFFC too.
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return false;
  const KsGraphicsView* view = ownerView();
  KsGraphicsScene* scene = view != nullptr ? view->scene() : nullptr;
  KsGraphicsItem* frame = scene != nullptr ? scene->roleItem(KsGraphicsScene::FrameWindowItem) : nullptr;
  IAccessible* accessible = wrapAccessible(queryAccessibleInterface(frame));
  // When no interface comes back the message goes to the default procedure.
  if (accessible == nullptr) return false;
  const LRESULT token = LresultFromObject(IID_IAccessible, wParam, accessible);
  // LresultFromObject keeps its own reference, so this one is released either way.
  accessible->Release();
  // A result of 0 or below is a failure and goes to the default procedure.
  if (token <= 0) return false;
  *result = token;
  return true;
}

void KsWindowAdapter::onWheel(HWND window, WPARAM wParam, LPARAM lParam) {
  KsMouseWheelEvent event;
  // The wheel message carries a screen point, so it is converted like a non-client point and the
  // event is then marked client.
  fillMouseEvent(&event, window, lParam, KsMouseEvent::NoButton, true, 0);
  event.setNonClient(false);
  // The low word of wParam holds the key and button state, the high word the signed delta.
  event.setKeyState(LOWORD(wParam));
  event.setDelta(GET_WHEEL_DELTA_WPARAM(wParam));
  sendMouseEvent(&event);
}

void KsWindowAdapter::onNonClientMove(HWND window, LPARAM lParam) {
  // The next client move must send the back-to-client event first.
  m_ncToClientPending = true;
  // A move that ends a press sends only the release, not a move event.
  if (!endNonClientPress(window, lParam, true)) {
    sendMouse<KsMouseMoveEvent>(window, lParam, KsMouseEvent::NoButton, true);
  }
}

bool KsWindowAdapter::endNonClientPress(HWND window, LPARAM lParam, bool nonClient) {
  // The window system's move loop keeps the release of a non-client press to itself: the press
  // gets its release from the first move after it, non-client or client.
  if (m_ncLeftDown) {
    m_ncLeftDown = false;
    sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::LeftButton, nonClient);
    return true;
  }
  if (m_ncRightDown) {
    m_ncRightDown = false;
    sendMouse<KsMouseUpEvent>(window, lParam, KsMouseEvent::RightButton, nonClient);
    return true;
  }
  return false;
}

template <typename Event>
bool KsWindowAdapter::sendCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  Event event(wParam, lParam);
  send(&event);
  *result = event.result();
  return event.isAccepted();
}

void KsWindowAdapter::fillMouseEvent(KsMouseEvent* event, HWND window, LPARAM lParam, int button, bool screenPoint,
                                     std::uintptr_t data) const {
  const KsPoint point = PointOf(lParam);
  POINT converted {point.x, point.y};
  // A screen point comes from the non-client messages and the wheel, otherwise the point is in
  // client coordinates; the other form is computed from it.
  if (screenPoint) {
    ScreenToClient(window, &converted);
    event->setScreenPos(point);
    event->setWindowPos(KsPoint(converted.x, converted.y));
  } else {
    ClientToScreen(window, &converted);
    event->setWindowPos(point);
    event->setScreenPos(KsPoint(converted.x, converted.y));
  }
  const KsGraphicsView* view = ownerView();
  // Without a view the viewport position equals the window position.
  event->setViewportPos(view != nullptr ? view->mapWindowToViewport(event->windowPos()) : event->windowPos());
  event->setButton(button);
  event->setNonClient(screenPoint);
  event->setMessageData(data);
}

template <typename Event>
void KsWindowAdapter::sendMouse(HWND window, LPARAM lParam, int button, bool nonClient, std::uintptr_t data) {
  Event event;
  fillMouseEvent(&event, window, lParam, button, nonClient, data);
  sendMouseEvent(&event);
}

void KsWindowAdapter::sendMouseEvent(KsMouseEvent* event) {
  if (auto* move = ksCast<KsMouseMoveEvent>(event)) {
    // The first mouse event of the window has nothing to move from.
    if (m_lastMouseEvent != nullptr) {
      KsPoint movement = move->viewportPos();
      movement -= m_lastMouseEvent->viewportPos();
      move->setMovement(movement);
    }
  }
  // Kept before the event goes out, whatever its receivers do with it.
  keep(*event);
  send(event);
}

void KsWindowAdapter::keep(const KsMouseEvent& event) {
  // The kept copy has the class of the last event: another class replaces it with a new instance
  // made through the class record.
  if (m_lastMouseEvent != nullptr && m_lastMouseEvent->classRecord() != event.classRecord()) {
    delete m_lastMouseEvent;
    m_lastMouseEvent = nullptr;
  }
  if (m_lastMouseEvent == nullptr) {
    m_lastMouseEvent = static_cast<KsMouseEvent*>(event.classRecord()->create());
    // When the class record makes nothing, nothing is kept and the next move gets no movement.
    if (m_lastMouseEvent == nullptr) return;
  }
  m_lastMouseEvent->copyMouseData(event);
}
