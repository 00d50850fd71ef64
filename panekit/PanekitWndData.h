#pragma once
// The message map of a plain window: its close timer.

#include "atl/MessageMap.h"

class PanekitWnd;

class PanekitWndData : public ATL::CMessageMap {
 public:
  explicit PanekitWndData(PanekitWnd* owner) : owner(owner) {}
  virtual ~PanekitWndData() = default;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;

  static constexpr UINT_PTR kCloseTimer = 20120427;

  PanekitWnd* const owner;
  bool timerRunning = false;
};
