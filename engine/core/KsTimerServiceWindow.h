#pragma once
// The hidden window through which every engine timer ticks: each running KsTimer owns a Win32 timer
// id on it, and each WM_TIMER becomes that timer's timeout. The window exists only while at least one
// timer runs. Lives on the user-interface thread.

#include <map>

#include "base/WinTypes.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"

class KsTimer;

class KsTimerServiceWindow {
 public:
  static KsTimerServiceWindow* instance() { return KsSingleton<KsTimerServiceWindow>::instance(); }
  static KsTimerServiceWindow* existing() { return KsSingleton<KsTimerServiceWindow>::existing(); }

  KsTimerServiceWindow() = default;
  KsTimerServiceWindow(const KsTimerServiceWindow&) = delete;
  KsTimerServiceWindow& operator=(const KsTimerServiceWindow&) = delete;
  ~KsTimerServiceWindow();

  // The new timer's id, never reused before the id counter passes it; 0 when the window or the
  // system timer could not be made (then nothing is kept).
  int startTimer(KsTimer* timer, int milliseconds);
  void killTimer(int id);

  // Null while no timer runs.
  HWND window() const { return m_window; }

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool createWindow();
  void destroyWindowWhenIdle();
  int nextFreeId();

  HWND m_window = nullptr;
  KsSharedHolder<std::map<int, KsTimer*>> m_timers;
  int m_nextId = 1;
};
