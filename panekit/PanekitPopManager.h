#pragma once
// The process's pops: numbers them from 1 (never reused) and keeps each until it is closed and
// let go, at the next show after its window is gone or at uninit. Made on first use
// (PanekitSingleton); GUI thread only.

#include <map>

#include "base/WinTypes.h"

class IVPWebBrowserExternal;
class PanekitWebPopWnd;

class PanekitPopManager {
 public:
  PanekitPopManager() = default;
  // At exit: the pops are left to the process's end, as their windows can no longer be destroyed
  // once the application is gone.
  ~PanekitPopManager() = default;
  PanekitPopManager(const PanekitPopManager&) = delete;
  PanekitPopManager& operator=(const PanekitPopManager&) = delete;

  static PanekitPopManager& instance();

  void init(unsigned manager) { m_manager = manager; }
  int newPop(const WCHAR* json, HWND parent);
  int show(int id, IVPWebBrowserExternal* external);
  int close(int id);
  void uninit();

 private:
  static constexpr int kMade = 1;
  static constexpr int kGone = 0;

  struct Record {
    int state;
    HWND parent;
    bool shown;
    PanekitWebPopWnd* pop;  // one reference
  };

  // Lets go of the shown pops whose windows are gone.
  void releaseClosed();

  std::map<int, Record> m_pops;
  unsigned m_manager = 0;
  int m_lastId = 0;
};
