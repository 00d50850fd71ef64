/*
 * Plain window whose setShowTick starts a close timer; PanekitWndData destroys the window when
 * that timer fires.
 */
#include "PanekitWnd.h"

#include "PanekitWndData.h"
#include "user/MessageQueue.h"

PanekitWnd::PanekitWnd() : m_data(new PanekitWndData(this)) {}

PanekitWnd::~PanekitWnd() { delete m_data; }

int PanekitWnd::setShowTick(int ms) {
  // A tick under 1 ms starts nothing but still returns 1.
  if (ms < 1) return 1;
  addMessageFilter(m_data, nullptr);
  const HWND window = getHWND();
  // A running timer is restarted, so only the latest tick counts.
  if (m_data->timerRunning) KillTimer(window, PanekitWndData::kCloseTimer);
  m_data->timerRunning = SetTimer(window, PanekitWndData::kCloseTimer, static_cast<UINT>(ms), nullptr) != 0;
  return 1;
}
