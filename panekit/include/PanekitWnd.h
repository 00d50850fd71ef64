#pragma once
// A skinned window that can close itself after a given time. Initialise and create it as a
// VPDUIWindow. GUI thread only.

#include "PanekitApi.h"
#include "vpuifrm/VPDUIWindow.h"

class PanekitWndData;

class PANEKIT_API PanekitWnd : public VPDUIWindow {
 public:
  PanekitWnd();
  ~PanekitWnd();
  PanekitWnd(const PanekitWnd&) = delete;
  PanekitWnd& operator=(const PanekitWnd&) = delete;

  // Destroys the window `ms` milliseconds from now (a later call starts the time again); ms below
  // 1 does nothing. Always 1.
  int setShowTick(int ms);

 protected:
  PanekitWndData* m_data;  // owned
};
