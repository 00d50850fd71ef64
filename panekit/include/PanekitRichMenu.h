#pragma once
// A pop-up menu drawn by the skin: a top-most tool window ("wtl_menu" unless named) whose menu host
// holds one view per item ("wtl_menu_item" with an icon and a text, or a layout of the host's).
// The menu sizes itself to its items, opens at a screen point without leaving the screen, and hides
// when the mouse button is released over it or it loses activation or the focus. GUI thread only.

#include "PanekitApi.h"
#include "atl/MessageMap.h"
#include "base/WinTypes.h"
#include "vpcommon/ui/VPCallback.h"
#include "vpuifrm/IVPDUIFrameEvent.h"

class PanekitMenuItemRecord;
class PanekitMenuItem;
class PanekitRichMenuImpl;

// Called when the item is clicked: the item, the view the click came from and the event.
using PanekitMenuClick = vp::VPCallback<void(PanekitMenuItem, vp::dui::VPDUIView, VPEventContainerArgs)>;

// A handle of one item; valid until the menu is cleared or deleted. Every call on an empty handle
// does nothing and gives 0 or an invalid view.
class PANEKIT_API PanekitMenuItem {
 public:
  PanekitMenuItem();
  explicit PanekitMenuItem(PanekitMenuItemRecord* record) : m_record(record) {}
  PanekitMenuItem(const PanekitMenuItem& other) = default;
  PanekitMenuItem& operator=(const PanekitMenuItem& other);

  bool isValid() const;
  void setClick(const PanekitMenuClick& click);
  // The icon ("wtlMenuIcon"): the skin image, centred, and its image of a strip (-1: as it is).
  void setIconSkin(const WCHAR* skin, int subImage);
  // The text ("wtlMenuText").
  void setText(const WCHAR* text);
  DWORD getExtraData() const;
  void setExtraData(DWORD data);
  // The item's view.
  vp::dui::VPDUIView toViewStub() const;

 private:
  PanekitMenuItemRecord* m_record;
};

class PANEKIT_API PanekitRichMenu {
 public:
  // How popupMenu places the menu against its point.
  enum PopupWay {
    PopupBelowOrAbove = 0,  // below, above when it would leave the screen at the bottom
    PopupAbove = 1,
    PopupBelow = 2,         // any other value: below, even partly off the screen
  };

  PanekitRichMenu();
  ~PanekitRichMenu();
  PanekitRichMenu(const PanekitRichMenu&) = delete;
  PanekitRichMenu& operator=(const PanekitRichMenu&) = delete;

  bool isValid();
  HWND getHWND();
  // Before createMenu: the manager, the host's event sink (every view event of the menu reaches it,
  // after the item's click callback) and the host's message map (a filter of the menu's window).
  bool initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map);
  // The hidden menu window from the layout (null or empty: "wtl_menu"), owned by `owner`; 1 when it
  // has its menu host ("wtlMenuHost"), 0 otherwise.
  int createMenu(const WCHAR* layoutId, HWND owner);
  PanekitMenuItem appendMenu(const WCHAR* text);
  PanekitMenuItem appendMenu(const WCHAR* text, const PanekitMenuClick& click);
  PanekitMenuItem appendCustomMenu(const WCHAR* layoutId);
  // Opens the menu at the screen point, sized to its visible items; nothing without any.
  void popupMenu(int x, int y, PopupWay way);
  void hideMenu();
  // Removes every item; the next item's id is 1 again.
  void clearMenus();
  void destroyMenu();

 private:
  PanekitRichMenuImpl* m_impl;  // owned
};
