#pragma once
// What a web window keeps beside its window: its browser host and the loading tip's state.

#include "PanekitAppWndData.h"

class PanekitWebWnd;
class PanekitWebWndImpl;

class PanekitWebWndData : public PanekitAppWndData {
 public:
  PanekitWebWndData(PanekitWebWnd* window, std::u16string layoutId, PanekitWebWndImpl* host);

  PanekitWebWndImpl* const browserHost;
  bool loadingTip = false;
  unsigned pageUiState = 0;
};
