#pragma once
// The pages of a multi-page web window and its tab bar: a message map and sink of the window.
// Showing a page lays its browser window over the "wtlBrowser" view and hides the others.

#include <map>
#include <string>

#include "atl/ComPtr.h"
#include "atl/MessageMap.h"
#include "stringarg/IVPStringArgW.h"
#include "user/Messages.h"
#include "vpuifrm/IVPDUIFrameEvent.h"
#include "webbrowser/IWebBrowserEvent.h"

class PanekitMultiWebWnd;
class PanekitWebWndImpl;
class IVPWebBrowserExternal;

class PanekitMultiWebWndImpl : public ATL::CMessageMap, public IVPDUIFrameEvent {
 public:
  explicit PanekitMultiWebWndImpl(PanekitMultiWebWnd* owner);
  virtual ~PanekitMultiWebWndImpl();

  unsigned appendWebPage(unsigned pageId, IVPWebBrowserExternal* external);
  unsigned count() const { return static_cast<unsigned>(m_pages.size()); }
  unsigned selected() const { return m_selected; }
  bool selectWebPage(unsigned pageId);
  bool exists(unsigned pageId) const;
  // The page's browser host, or null.
  PanekitWebWndImpl* hostOf(unsigned pageId) const;
  void setTitle(unsigned pageId, const std::u16string& title);
  void setSink(IWebBrowserEvent* sink) { m_sink = sink; }
  // Every page: its window destroyed, its host let go; and the sink.
  void closeAll();

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;
  int onDraw(vp::dui::VPDUIView view, VPEventContainerArgs* args) override;

 private:
  struct Page {
    unsigned tab;
    std::u16string title;
    PanekitWebWndImpl* host;  // one reference
  };

  void singlePage(bool on);
  void showPage(unsigned tab);
  void closeTab(unsigned tab, int position);
  void drawTab(const vp::dui::VPDUIView& item, int state);
  unsigned freePageId(unsigned wanted) const;
  std::map<unsigned, Page>::iterator pageOfTab(unsigned tab);

  PanekitMultiWebWnd* const m_owner;
  std::map<unsigned, Page> m_pages;
  unsigned m_selected = 0;
  vp::dui::TabHost m_tabHost;
  vp::dui::RealView m_browserArea;
  unsigned m_lastTab = 0;
  CComPtr<IWebBrowserEvent> m_sink;
};
