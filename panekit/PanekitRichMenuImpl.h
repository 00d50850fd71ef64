#pragma once
// The window of a rich menu: a skinned window whose menu host holds the items, with their records
// (in the order added; a record never moves while the menu holds it). The host's sink hears every
// view event after an item's click callback has run. The menu holds its records while it calls the
// host (a click callback, the host's sink, a message's handling), so that a host that clears or
// deletes the menu from there frees them only once the call has returned. GUI thread only.

#include <list>
#include <memory>

#include "PanekitRichMenu.h"
#include "PanekitWindowExT.h"
#include "vpuifrm/VPDUIView.h"

class PanekitMenuItemRecord {
 public:
  DWORD extraData = 0;
  unsigned id = 0;
  vp::dui::VPDUIView view;
  PanekitMenuClick click;
};

class PanekitRichMenuImpl : public PanekitWindowExT<PanekitRichMenuImpl, VPDUIWindow> {
 public:
  static constexpr unsigned kMenuHostId = 20120100;

  PanekitRichMenuImpl() = default;
  ~PanekitRichMenuImpl() override = default;

  // The menu's owner lets go: deleted now, or when the call into the host in progress returns.
  void release();

  bool initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map);
  int createMenu(const WCHAR* layoutId, HWND owner);
  PanekitMenuItem addItem(const WCHAR* layoutId);
  void popupMenu(int x, int y, PanekitRichMenu::PopupWay way);
  void hideMenu();
  void clearMenus();

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;

 private:
  // One call into the host: the records and the menu itself stay until the outermost one ends.
  class HostCall {
   public:
    explicit HostCall(PanekitRichMenuImpl* menu) : m_menu(menu) { ++m_menu->m_hostCalls; }
    ~HostCall();
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

   private:
    PanekitRichMenuImpl* m_menu;
  };

  using Records = std::list<std::unique_ptr<PanekitMenuItemRecord>>;

  BOOL m_handled = FALSE;
  Records m_items;
  unsigned m_lastId = 0;
  vp::dui::MenuHost m_host;
  IVPDUIFrameEvent* m_sink = nullptr;
  int m_hostCalls = 0;
  Records m_retired;              // cleared during a call into the host
  bool m_releasedInCall = false;  // the owner let go during a call into the host
};
