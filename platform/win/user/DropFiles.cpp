#include "user/DropFiles.h"

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/GlobalMemory.h"
#include "user/Window.h"
#include "user/WindowTable.h"

void DragAcceptFiles(HWND window, BOOL accept) {
  const bool found = winport::WindowTable::instance().update(window, [accept](winport::WindowData& data) {
    if (accept) {
      data.exStyle |= WS_EX_ACCEPTFILES;
    } else {
      data.exStyle &= ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES);
    }
  });
  if (!found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
}

// A drop handle is a global memory block, as the shell hands it over with WM_DROPFILES.
void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
