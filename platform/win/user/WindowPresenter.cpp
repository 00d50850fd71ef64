/*
 * Shows top-level windows on screen through Qt. Each presenter is a QWindow held in a map keyed by
 * handle, used only on the GUI thread; obtain creates presenters and destroyFor deletes them.
 * present composes the window's own surface and its visible children's surfaces into the backing
 * store and flushes the changed area, and layered windows also get a mask taken from the frame's
 * alpha. Qt input events on a presenter become RawInput records added to the owning thread's
 * queue. Close requests and restores from minimised are passed on to that thread, not acted on
 * here.
 */
#include "user/WindowPresenter.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

#include <QBackingStore>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWheelEvent>

#include "kernel/Time.h"
#include "user/DefaultHandlers.h"
#include "user/GuiApplication.h"
#include "user/Input.h"
#include "user/InputMethod.h"
#include "user/KeyCodes.h"
#include "user/MessageQueue.h"
#include "user/ThreadQueue.h"
#include "user/WindowSurface.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

namespace winport {

namespace {

// GUI thread only.
std::map<HWND, WindowPresenter*>& Presenters() {
  // The map is allocated once and never freed, so it stays valid even while other static objects
  // are destroyed at exit.
  static auto* presenters = new std::map<HWND, WindowPresenter*>();
  return *presenters;
}

// SetCursor may come from any thread; the presenters follow on the GUI thread.
std::atomic<int> g_cursorShape {Qt::ArrowCursor};

QImage ImageOf(WindowSurface& surface) {
  const PixelSurface pixels = surface.pixels();
  // An empty surface gives a null QImage, of which drawImage draws nothing.
  if (pixels.empty()) return QImage();
  // This QImage wraps the surface's pixels without copying them, so it is valid only while the
  // surface lives. Callers hold the surface's shared_ptr while drawing.
  return QImage(pixels.bits, pixels.width, pixels.height, pixels.stride, QImage::Format_ARGB32_Premultiplied);
}

QRect ToQRect(const RECT& rect) { return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }

// Draws the window's visible children, bottom first and each before its own children.
void DrawChildren(QPainter& painter, HWND window, POINT topOrigin) {
  for (HWND child : VisibleChildren(window)) {
    const RECT visible = VisibleRectInTopLevel(child);
    const std::optional<POINT> origin = ClientOrigin(child);
    const std::shared_ptr<WindowSurface> surface = ExistingSurfaceOf(child);
    // A child with nothing visible, or without an origin, is skipped along with all its
    // descendants.
    if (IsRectEmptyArea(visible) || !origin) continue;
    // A child without a surface is not drawn itself, but its children still are.
    if (surface != nullptr) {
      painter.setClipRect(ToQRect(visible));
      // Positions are relative to the top-level window's client origin. Example: a child origin of
      // (110,70) under a top origin of (100,50) draws at (10,20).
      painter.drawImage(QPoint(origin->x - topOrigin.x, origin->y - topOrigin.y), ImageOf(*surface));
    }
    DrawChildren(painter, child, topOrigin);
  }
}

void Record(HWND window, const RawInput& input) {
  // Input for a window no longer in the table is dropped. Otherwise it goes to the queue of the
  // window's owner thread.
  if (const std::shared_ptr<WindowData> data = WindowTable::instance().find(window)) data->queue->addInput(input);
}

RawInput InputBase(HWND window, const QInputEvent* event, QPoint global) {
  RawInput input;
  input.window = window;
  input.screen = POINT {global.x(), global.y()};
  input.shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  input.control = (event->modifiers() & Qt::ControlModifier) != 0;
  input.alt = (event->modifiers() & Qt::AltModifier) != 0;
  input.timestamp = event->timestamp();
  input.time = GetTickCount();
  return input;
}

int ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    // Any other button maps to 0, and recordMouse drops such presses and releases.
    default: return 0;
  }
}

// The offscreen platform cannot stack windows or cut them to a mask (and warns each time).
bool IsOffscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

WindowPresenter* WindowPresenter::obtain(HWND window) {
  if (WindowPresenter* existing = find(window)) return existing;
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  // Only a top-level window owned by the calling thread gets a presenter.
  if (!data || IsChildStyle(data->style) || data->threadId != CurrentThreadId()) return nullptr;
  // EnsureGuiApplication may start Qt, but only the GUI thread goes on to create the presenter.
  if (EnsureGuiApplication() == nullptr || !IsGuiThread()) return nullptr;
  auto* presenter = new WindowPresenter(window);
  Presenters()[window] = presenter;
  return presenter;
}

WindowPresenter* WindowPresenter::find(HWND window) {
  // Off the GUI thread every lookup answers null.
  if (!IsGuiThread()) return nullptr;
  const auto found = Presenters().find(window);
  return found == Presenters().end() ? nullptr : found->second;
}

void WindowPresenter::destroyFor(HWND window) {
  if (!IsGuiThread()) return;
  const auto found = Presenters().find(window);
  if (found == Presenters().end()) return;
  WindowPresenter* presenter = found->second;
  Presenters().erase(found);
  delete presenter;
}

void WindowPresenter::setCursorShapeForAll(Qt::CursorShape shape) {
  // The shape is stored before the thread check, so presenters created later start with it even
  // when this call came from another thread.
  g_cursorShape = shape;
  if (!IsGuiThread()) return;
  for (const auto& entry : Presenters()) entry.second->setCursor(QCursor(shape));
}

WindowPresenter::WindowPresenter(HWND window) : m_window(window) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  // Layered windows get an 8-bit alpha channel here and a mask in present.
  m_layered = data && (data->exStyle & WS_EX_LAYERED) != 0;
  setSurfaceType(QSurface::RasterSurface);
  followStyle();
  if (m_layered) {
    QSurfaceFormat format = requestedFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
  }
  if (data) {
    // What the window was given before it first showed.
    setTitle(QString::fromUtf16(data->text.data(), static_cast<int>(data->text.size())));
    const HICON icon = data->bigIcon != nullptr ? data->bigIcon : data->smallIcon;
    if (icon != nullptr) setIconImage(winport::IconImage(icon));
  }
  // The starting cursor is the shape most recently stored by setCursorShapeForAll, from whichever
  // thread set it.
  setCursor(QCursor(static_cast<Qt::CursorShape>(g_cursorShape.load())));
  followGeometry();
  m_backingStore = std::make_unique<QBackingStore>(this);
}

// The backing store is released in the destructor body, before the QWindow base class is torn
// down.
WindowPresenter::~WindowPresenter() { m_backingStore.reset(); }

void WindowPresenter::followGeometry() {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(m_window);
  if (!data) return;
  // X cannot show an empty window; what it shows of a 0 x 0 window is one transparent pixel.
  const QRect wanted(data->rect.left, data->rect.top, std::max<LONG>(data->rect.right - data->rect.left, 1),
                     std::max<LONG>(data->rect.bottom - data->rect.top, 1));
  // setGeometry is called only on a change.
  if (geometry() != wanted) setGeometry(wanted);
}

void WindowPresenter::present(const RECT& rect) {
  // Nothing is drawn while the window is not exposed. exposeEvent redraws the whole window once it
  // is.
  if (!isExposed()) return;
  const QSize size = geometry().size();
  if (m_backingStore->size() != size) m_backingStore->resize(size);
  const QRect whole(QPoint(0, 0), size);
  // An empty RECT means the whole window; any other rectangle is cut to the window. Example:
  // (-5,-5,10,10) on a 100 x 100 window becomes (0,0) to (10,10).
  const QRect area = IsRectEmptyArea(rect) ? whole : ToQRect(rect).intersected(whole);
  if (area.isEmpty()) return;

  m_backingStore->beginPaint(QRegion(area));
  QPaintDevice* device = m_backingStore->paintDevice();
  {
    QPainter painter(device);
    // Source mode writes pixels as they are, alpha included, so the transparent fill replaces old
    // content instead of blending over it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRect(area);
    painter.fillRect(area, Qt::transparent);
    if (const std::shared_ptr<WindowSurface> surface = ExistingSurfaceOf(m_window)) {
      painter.drawImage(QPoint(0, 0), ImageOf(*surface));
    }
    if (const std::optional<POINT> origin = ClientOrigin(m_window)) {
      painter.setClipRect(area);
      // Children are drawn over the window's own surface, positioned against its client origin.
      DrawChildren(painter, m_window, *origin);
    }
  }
  // The mask is rebuilt only for layered windows on a real display, and only when the paint device
  // is a QImage it can be read from.
  if (m_layered && !IsOffscreen() && device->devType() == QInternal::Image) updateMask(*static_cast<QImage*>(device));
  m_backingStore->endPaint();
  m_backingStore->flush(QRegion(area));
}

void WindowPresenter::updateMask(const QImage& frame) {
  QImage mask(frame.size(), QImage::Format_MonoLSB);
  mask.fill(0);
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    uchar* bits = mask.scanLine(y);
    for (int x = 0; x < frame.width(); ++x) {
      // One bit per pixel, least significant bit first. Example: x = 10 sets bit 2 of byte 1 when
      // the pixel's alpha is nonzero.
      if (qAlpha(row[x]) != 0) bits[x >> 3] |= static_cast<uchar>(1u << (x & 7));
    }
  }
  // An unchanged mask is not applied again.
  if (mask == m_mask) return;
  m_mask = mask;
  mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  setMask(QRegion(QBitmap::fromImage(mask)));
}

void WindowPresenter::followStyle() {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(m_window);
  const LONG_PTR exStyle = data ? data->exStyle : 0;
  // A tool window is a utility window, which task bars leave out.
  Qt::WindowFlags wanted = ((exStyle & WS_EX_TOOLWINDOW) != 0 ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
  if ((exStyle & WS_EX_TOPMOST) != 0) wanted |= Qt::WindowStaysOnTopHint;
  // The flags are changed only when they differ from the wanted ones.
  if (flags() != wanted) setFlags(wanted);
  m_topmost = (exStyle & WS_EX_TOPMOST) != 0;
}

void WindowPresenter::raiseOnScreen() {
  if (IsOffscreen()) return;
  raise();
  // A top-most window needs nothing more once raised.
  if (m_topmost) return;
  // Without a window manager nothing keeps the top-most windows above the one just raised.
  const std::vector<HWND> order = WindowTable::instance().topLevelsInZOrder();
  // Walking the list backwards raises its first entry last, so that entry ends highest among the
  // top-most windows.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    WindowPresenter* other = find(*it);
    if (other != nullptr && other != this && other->m_topmost && other->isVisible()) other->raise();
  }
}

void WindowPresenter::lowerOnScreen() {
  if (!IsOffscreen()) lower();
}

void WindowPresenter::setIconImage(const QImage& image) { setIcon(QIcon(QPixmap::fromImage(image))); }

void WindowPresenter::exposeEvent(QExposeEvent*) {
  if (isExposed()) present(RECT {});
}

void WindowPresenter::recordMouse(QMouseEvent* event, int kind) {
  RawInput input = InputBase(m_window, event, event->globalPos());
  input.kind = static_cast<RawInput::Kind>(kind);
  // Moves carry no button. Presses and releases of an unmapped button are dropped.
  if (input.kind != RawInput::Kind::MouseMove) {
    input.button = ButtonOf(event->button());
    if (input.button == 0) return;
  }
  Record(m_window, input);
}

void WindowPresenter::mousePressEvent(QMouseEvent* event) { recordMouse(event, static_cast<int>(RawInput::Kind::MousePress)); }

void WindowPresenter::mouseReleaseEvent(QMouseEvent* event) {
  recordMouse(event, static_cast<int>(RawInput::Kind::MouseRelease));
}

// Qt sends press, release, press, double click, release: the second press is the one that counts,
// and double clicks are told by the router.
void WindowPresenter::mouseDoubleClickEvent(QMouseEvent*) {}

void WindowPresenter::mouseMoveEvent(QMouseEvent* event) { recordMouse(event, static_cast<int>(RawInput::Kind::MouseMove)); }

void WindowPresenter::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A wheel turn with no vertical part is ignored.
  if (delta == 0) return;
  RawInput input = InputBase(m_window, event, event->globalPosition().toPoint());
  input.kind = RawInput::Kind::Wheel;
  input.wheelDelta = delta;
  Record(m_window, input);
}

void WindowPresenter::recordKey(QKeyEvent* event, bool press) {
  // The native scan code is tried first, as an X11 code, then Qt's key. A key that neither maps is
  // dropped.
  KeyCode key = event->nativeScanCode() != 0 ? KeyFromX11(event->nativeScanCode()) : KeyCode {};
  if (key.virtualKey == 0) key = KeyFromQt(event->key());
  if (key.virtualKey == 0) return;
  // Key events carry no position, so the cursor's current position is used.
  RawInput input = InputBase(m_window, event, QCursor::pos());
  input.kind = press ? RawInput::Kind::KeyPress : RawInput::Kind::KeyRelease;
  input.virtualKey = key.virtualKey;
  input.scanCode = key.scanCode;
  input.extendedKey = key.extended;
  input.autoRepeat = event->isAutoRepeat();
  const QString text = event->text();
  input.text.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
  Record(m_window, input);
}

void WindowPresenter::keyPressEvent(QKeyEvent* event) { recordKey(event, true); }

void WindowPresenter::keyReleaseEvent(QKeyEvent* event) { recordKey(event, false); }

bool WindowPresenter::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowStateChange:
      // A window manager restored the iconified window: the owner restores it when it gets there.
      if ((windowState() & Qt::WindowMinimized) == 0) {
        RawInput input;
        input.kind = RawInput::Kind::Restored;
        input.window = m_window;
        input.time = GetTickCount();
        Record(m_window, input);
      }
      break;
    case QEvent::InputMethodQuery: {
      // Input methods compose for the window that has the focus inside this one.
      auto* query = static_cast<QInputMethodQueryEvent*>(event);
      const HWND focus = GetFocus();
      // When the focus lies outside this top-level window, the window itself is asked.
      const HWND asked = focus != nullptr && IsWithin(focus, m_window) ? focus : m_window;
      if ((query->queries() & Qt::ImEnabled) != 0) query->setValue(Qt::ImEnabled, InputMethodEnabled(asked));
      query->accept();
      return true;
    }
    case QEvent::InputMethod: {
      const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
      if (!text.isEmpty()) {
        RawInput input;
        input.kind = RawInput::Kind::Text;
        input.window = m_window;
        input.time = GetTickCount();
        input.text.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
        Record(m_window, input);
      }
      event->accept();
      return true;
    }
    case QEvent::Close:
      // Closing is the window procedure's decision.
      event->ignore();
      PostMessageW(m_window, WM_CLOSE, 0, 0);
      return true;
    default: break;
  }
  return QWindow::event(event);
}

}  // namespace winport
