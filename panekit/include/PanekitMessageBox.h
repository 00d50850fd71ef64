#pragma once
// The skinned message box: a modal application window ("wtl_messagebox") with a title, an icon,
// one or two lines of text and the buttons of a Windows message-box type, returning the Windows
// result of the button pressed. GUI thread only.

#include "PanekitApi.h"
#include "PanekitAppWnd.h"

class PanekitMessageBoxData;

class PANEKIT_API PanekitMessageBox : public PanekitAppWnd {
 public:
  PanekitMessageBox();
  ~PanekitMessageBox();

  // Shows a box owned by `owner` with the manager and returns its result.
  static int VPMessageBox(HWND owner, const WCHAR* text, const WCHAR* title, int type, unsigned manager);

  void setMessageBoxText(const WCHAR* text);
  // The icon's skin; an icon in the type wins.
  void setMessageBoxImage(const WCHAR* skin);
  void setMessageBoxTitle(const WCHAR* title);
  void setMessageBoxTitleIcon(const WCHAR* skin);
  // Windows message-box type bits (MB_*): buttons and icon.
  void setMessageBoxType(int type);
  // Runs the box modally and returns its result; -1 without its data.
  int show(HWND owner);
  // Ends every open box: a box whose Escape works returns its Escape result, one whose Escape is
  // ignored (Yes/No, Abort/Retry/Ignore) returns 0, no choice made. Always true.
  static bool destoryAllMessageBox();
};
