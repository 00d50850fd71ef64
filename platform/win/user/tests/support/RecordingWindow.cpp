/*
 * A window procedure appends every message, for every window of both registered classes, to one
 * process-wide journal. It then offers the message to the window's own answer callback and falls
 * back to DefWindowProcW when that gives no result. The constructor passes the object through
 * CREATESTRUCT so WM_NCCREATE can store it in GWLP_USERDATA. Describe and Messages turn the
 * journal into stable strings that tests compare directly. Pump and PumpUntil drive the message
 * loop with a deadline. PaintedDc supplies the 32-bit memory DCs used by FillWindow and by the
 * layered-window source bitmap.
 */
#include "support/RecordingWindow.h"

#include <map>
#include <mutex>

#include <QScreen>

#include "kernel/Time.h"
#include "user/WindowPresenter.h"

namespace user_testing {

namespace {

// Two classes that differ only in CS_DBLCLKS, so only windows made with doubleClicks receive
// WM_LBUTTONDBLCLK.
constexpr const char16_t* kPlainClass = u"RecordingGuiWindow";
constexpr const char16_t* kDoubleClickClass = u"RecordingGuiWindowDblClk";

// call_once registers both classes with the first proc passed; a later call with another proc
// changes nothing.
void RegisterClasses(WNDPROC proc) {
  static std::once_flag once;
  std::call_once(once, [proc] {
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = kPlainClass;
    RegisterClassExW(&windowClass);
    // The same WNDCLASSEXW is reused, so the second class keeps the first one's procedure and only
    // the style and name change.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpszClassName = kDoubleClickClass;
    RegisterClassExW(&windowClass);
  });
}

// Messages missing from this map are described by number instead of by name.
const std::map<UINT, const char*>& Names() {
  static const std::map<UINT, const char*> names {
      {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
      {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"}, {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
      {WM_NCRBUTTONDOWN, "WM_NCRBUTTONDOWN"}, {WM_NCRBUTTONUP, "WM_NCRBUTTONUP"}, {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"}, {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"},
      {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"}, {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_SETTEXT, "WM_SETTEXT"}, {WM_SETICON, "WM_SETICON"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
  };
  return names;
}

// Relies on the Win32 numbering, in which WM_NCMOUSEMOVE..WM_NCMBUTTONDBLCLK and
// WM_MOUSEMOVE..WM_MOUSEWHEEL are contiguous; WM_MOVE and WM_SIZE also pack two 16-bit values in
// lParam.
bool IsPointMessage(UINT message) {
  return message == WM_NCHITTEST || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) ||
         (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) || message == WM_MOVE || message == WM_SIZE;
}

}  // namespace

const std::vector<UINT> kInputMessages {
    WM_NCHITTEST,   WM_SETCURSOR,     WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK,
    WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_MOUSEMOVE,   WM_LBUTTONDOWN,   WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
    WM_RBUTTONDOWN, WM_RBUTTONUP,     WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,   WM_MOUSEWHEEL,
    WM_KEYDOWN,     WM_KEYUP,         WM_CHAR,        WM_SYSKEYDOWN,    WM_SYSKEYUP,    WM_SYSCHAR,
    WM_ACTIVATE,    WM_SETFOCUS,      WM_KILLFOCUS,   WM_CAPTURECHANGED};

// One journal for all windows, which only grows until a test clears it; tests clear it before each
// phase they compare.
std::vector<Seen>& Journal() {
  static std::vector<Seen> journal;
  return journal;
}

// Produces "NAME wParam x,y" for point messages, e.g. WM_LBUTTONDOWN with wParam 1 and client
// point (10,20) becomes "WM_LBUTTONDOWN 1 10,20".
std::string Describe(const Seen& seen) {
  const auto found = Names().find(seen.message);
  std::string text = found != Names().end() ? found->second : "0x" + std::to_string(seen.message);
  // WM_SETCURSOR's wParam is a handle, which changes from run to run: its hit test and message tell.
  if (seen.message != WM_SETCURSOR) text += " " + std::to_string(seen.wParam);
  // GET_X_LPARAM and GET_Y_LPARAM are signed, so a captured point left of and above the client
  // reads as -50,-40 rather than a large positive number.
  if (IsPointMessage(seen.message) && seen.message != WM_MOUSEWHEEL) {
    text += " " + std::to_string(GET_X_LPARAM(seen.lParam)) + "," + std::to_string(GET_Y_LPARAM(seen.lParam));
  } else if (seen.message == WM_MOUSEWHEEL) {
    // The wheel's wParam is replaced by its signed delta from the high word, because the low word
    // holds key state.
    text = "WM_MOUSEWHEEL " + std::to_string(GET_WHEEL_DELTA_WPARAM(seen.wParam)) + " " +
           std::to_string(GET_X_LPARAM(seen.lParam)) + "," + std::to_string(GET_Y_LPARAM(seen.lParam));
  } else if (seen.message == WM_SETCURSOR) {
    // The hit-test code is read as signed because codes such as HTERROR are negative; the high
    // word is the mouse message that caused the cursor query.
    text += " " + std::to_string(static_cast<short>(LOWORD(seen.lParam))) + "," + std::to_string(HIWORD(seen.lParam));
  }
  return text;
}

// An empty filter keeps every message and a null window keeps every window; journal order is
// preserved.
std::vector<std::string> Messages(const std::vector<UINT>& only, HWND window) {
  std::vector<std::string> messages;
  for (const Seen& seen : Journal()) {
    if (window != nullptr && seen.window != window) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), seen.message) == only.end()) continue;
    messages.push_back(Describe(seen));
  }
  return messages;
}

WindowOptions ChildOptions(HWND parent, RECT rect) {
  WindowOptions options;
  options.style = WS_CHILD | WS_VISIBLE;
  options.rect = rect;
  options.parent = parent;
  return options;
}

std::vector<LONG> Edges(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

std::vector<LONG> WindowEdges(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return Edges(rect);
}

// Decimal text of the handle value, in the same form as std::to_string gives for the presenter's
// winId.
std::string Handle(HWND window) { return std::to_string(reinterpret_cast<WPARAM>(window)); }

// GetClientRect's origin is always 0,0, so right and bottom are the client width and height used
// for both the bitmap and the blit.
void FillWindow(HWND window, std::uint32_t argb) {
  RECT client {};
  GetClientRect(window, &client);
  PaintedDc source(client.right, client.bottom, argb);
  const HDC dc = GetDC(window);
  BitBlt(dc, 0, 0, client.right, client.bottom, source.dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
}

// this goes in lpCreateParams and comes back to Proc in WM_NCCREATE; width and height come from
// the rect's edges.
RecordingWindow::RecordingWindow(const WindowOptions& options) {
  RegisterClasses(&RecordingWindow::Proc);
  const RECT& r = options.rect;
  m_handle = CreateWindowExW(options.exStyle, options.doubleClicks ? kDoubleClickClass : kPlainClass, u"recording",
                             options.style, r.left, r.top, r.right - r.left, r.bottom - r.top, options.parent, nullptr,
                             nullptr, this);
}

// IsWindow skips windows that were already destroyed, e.g. by a test or a parent.
RecordingWindow::~RecordingWindow() {
  if (IsWindow(m_handle)) DestroyWindow(m_handle);
}

// Returns false if PumpUntil's deadline passes before the presenter exists and is exposed.
bool RecordingWindow::showAndWait(int command) {
  ShowWindow(m_handle, command);
  return PumpUntil([this] { return presenter() != nullptr && presenter()->isExposed(); });
}

// Looked up on each call; null until the window system has made a presenter for the handle.
winport::WindowPresenter* RecordingWindow::presenter() const { return winport::WindowPresenter::find(m_handle); }

// Messages are journaled before anything else, so messages sent before WM_NCCREATE, such as
// WM_GETMINMAXINFO, are recorded too.
LRESULT RecordingWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Journal().push_back(Seen {window, message, wParam, lParam});
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  // Before WM_NCCREATE the user data is still zero, so those early messages get no answer callback
  // and go straight to DefWindowProcW.
  auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && self->answer) {
    // A callback returning nullopt lets the message fall through to default handling.
    if (const std::optional<LRESULT> answered = self->answer(message, wParam, lParam)) return *answered;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Returns a null image when the handle has no presenter; conversion to ARGB32 lets pixel() values
// be compared against 0xAARRGGBB constants.
QImage Grab(HWND window) {
  winport::WindowPresenter* presenter = winport::WindowPresenter::find(window);
  if (presenter == nullptr) return QImage();
  return presenter->screen()->grabWindow(presenter->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

PaintedDc::PaintedDc(int width, int height, std::uint32_t argb) {
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so pixels[y * width + x] is row y counted from the
  // top.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  previous = SelectObject(dc, bitmap);
  pixels = static_cast<std::uint32_t*>(bits);
  // Every pixel starts as argb; width * height is computed in size_t.
  std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, argb);
}

// The original bitmap is selected back first so the DIB is no longer selected into the DC when it
// is deleted.
PaintedDc::~PaintedDc() {
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Stops after 10000 messages so a steady stream of posted messages cannot keep one call running;
// TranslateMessage is what turns WM_KEYDOWN into the WM_CHAR the tests expect.
void Pump() {
  MSG message {};
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Pumps before each check, so a condition that is already true succeeds even with zero
// milliseconds; each round sleeps 1 ms until the GetTickCount64 deadline.
bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    Pump();
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(1);
  }
}

}  // namespace user_testing
