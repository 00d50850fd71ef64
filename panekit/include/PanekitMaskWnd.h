#pragma once
// A layered skinned window ("wtl_mash_wnd") laid exactly over another window, to dim or cover it,
// and moved back over it on request. GUI thread only.

#include "PanekitApi.h"
#include "PanekitWnd.h"

class PANEKIT_API PanekitMaskWnd : public PanekitWnd {
 public:
  PanekitMaskWnd();
  ~PanekitMaskWnd();

  // Over the parent's window rectangle (all zero when it cannot be read), with the style as given
  // and WS_EX_LAYERED alone (`exStyle` is not used); non-zero when made.
  int createWindow(HWND parent, DWORD style, DWORD exStyle);
  // Moves the mask back over its parent and to the top; 1 when moved, 0 without mask or parent.
  virtual int UpdateWnd();
};
