#pragma once
// Windows for the GUI tests: each records every message it gets in one journal shared by all of
// them (so that the order across windows shows), and may answer messages in place of
// DefWindowProcW. Messages are written as text ("WM_LBUTTONDOWN 1 10,20") so that a failing
// sequence reads at a glance. On the test thread, which is the GUI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "gdi/Gdi.h"
#include "user/User.h"

namespace winport {
class WindowPresenter;
}

namespace user_testing {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct WindowOptions {
  DWORD style = WS_POPUP;
  DWORD exStyle = 0;
  RECT rect {100, 100, 300, 250};
  HWND parent = nullptr;
  bool doubleClicks = false;  // a class with CS_DBLCLKS
};

// A visible child window of `parent` at `rect` (in the parent's client coordinates).
WindowOptions ChildOptions(HWND parent, RECT rect);

class RecordingWindow {
 public:
  explicit RecordingWindow(const WindowOptions& options = {});
  ~RecordingWindow();
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND handle() const { return m_handle; }
  // Shows the window and waits until it is on screen (offscreen too); false when it never gets there.
  bool showAndWait(int command = SW_SHOW);
  winport::WindowPresenter* presenter() const;

  // Answers a message instead of DefWindowProcW when it gives a value.
  std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)> answer;

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_handle = nullptr;
};

std::vector<Seen>& Journal();
// The journal's messages as text, only those named (all when none is), optionally of one window.
std::vector<std::string> Messages(const std::vector<UINT>& only = {}, HWND window = nullptr);
std::string Describe(const Seen& seen);

// Translates and dispatches what is queued now (a bounded number of messages).
void Pump();
// Pumps until done() holds; false when it still does not after the deadline.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000);

// Rectangles and handles as tests compare them.
std::vector<LONG> Edges(const RECT& rect);
std::vector<LONG> WindowEdges(HWND window);  // GetWindowRect's
std::string Handle(HWND window);            // as WM_SETFOCUS and friends carry it in wParam

// Fills the window's surface through a DC of its own and shows it.
void FillWindow(HWND window, std::uint32_t argb);

// What the screen shows of the top-level window (offscreen: its presenter's last flushed frame).
QImage Grab(HWND window);
// A memory DC with a 32-bit DIB of the given size, every pixel `argb` (premultiplied).
struct PaintedDc {
  PaintedDc(int width, int height, std::uint32_t argb);
  ~PaintedDc();
  std::uint32_t* pixels;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};

// The mouse and key messages of the input tests.
extern const std::vector<UINT> kInputMessages;

}  // namespace user_testing
