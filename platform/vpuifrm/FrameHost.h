#pragma once
// The working part of a skinned window (VPDUIWindow keeps one): its manager, message maps and
// sinks, its window and the window procedure, its views with their layout and painting, the events
// they raise, and the modal run. The window holds the host while it dispatches, so a sink or map
// may delete the VPDUIWindow, destroy the window or remove views at any point; code that calls out
// looks views up by handle again afterwards. GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "atl/MessageMap.h"
#include "base/WinTypes.h"
#include "vpuifrm/FrameSurface.h"
#include "vpuifrm/IVPDUIFrameEvent.h"
#include "vpuifrm/SkinManager.h"
#include "vpuifrm/VPDUIWindow.h"
#include "vpuifrm/View.h"

namespace vp {
namespace dui {

class FrameInput;

// An event as a view raises it; the record's texts are copied before any sink sees them.
struct FrameEvent {
  int kind = kEventKindView;
  int code = 0;
  int itemIndex = -1;
  unsigned itemId = 0;
  int itemState = 0;
  std::u16string clickTag;
};

class FrameHost : public std::enable_shared_from_this<FrameHost> {
 public:
  explicit FrameHost(VPDUIFrame* owner);
  ~FrameHost();
  FrameHost(const FrameHost&) = delete;
  FrameHost& operator=(const FrameHost&) = delete;

  // VPDUIWindow's calls.
  bool init(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map);
  bool addFilter(ATL::CMessageMap* map, IVPDUIFrameEvent* sink);
  HWND create(const std::u16string& layoutId, HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle);
  int runModal(const std::u16string& layoutId, HWND owner, const _VP_RECT& rect);
  bool endModal(int code);
  bool destroy();
  bool center();
  bool renderNow();
  // The VPDUIWindow goes: no map or sink is called again, and the window goes with it.
  void detach();

  HWND window() const { return m_window; }
  unsigned managerHandle() const { return m_managerHandle; }
  View* root() const { return m_root.get(); }

  // The views' calls.
  // The views of a layout, its root marked as one; null when the layout cannot be had.
  std::unique_ptr<View> buildLayout(const std::u16string& id, int* width, int* height);
  // A view changed: paint again, and lay out again first when its geometry changed.
  void changed(bool geometry);
  // Lays out now (raising what the pass reports) when `relayout` or when due, and paints again.
  void update(bool relayout);
  // Lays out when due, keeping what the pass reports for the next update.
  void ensureLayout();
  // Removes the view (not the root) and all it holds.
  void removeView(View* view);
  // Raises an event about the view `about` from `source` to the sinks in order; 0 when one took it.
  int raise(unsigned about, const View& source, const FrameEvent& event);
  // Selects the item of a tab host and reports it.
  void selectTab(View& host, View& item);
  // An item's draw state, reported when it changes.
  void setDrawState(View& item, int state);
  bool playMovie(View& movie);
  bool stopMovie(View& movie);
  // The view under a client point: the innermost shown one, the later child first.
  View* viewAt(POINT point);
  SkinManager* skin() const { return m_skin.get(); }

  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Listener {
    ATL::CMessageMap* map;
    IVPDUIFrameEvent* sink;
  };
  struct ModalRun {
    bool ended = false;
    int code = -1;
  };

  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool callMaps(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  std::vector<Listener> listeners() const;
  void onDestroy();
  void onFinalMessage(HWND window);
  void layOut(bool raiseResized);
  void raiseResized();
  void placeRealChildren(View& view);
  void paint(HWND window);
  bool render();
  bool stepMovie(UINT_PTR timer);
  RECT placement(HWND parent, DWORD style, const _VP_RECT& rect, int width, int height) const;

  VPDUIFrame* m_owner;
  bool m_detached = false;
  unsigned m_managerHandle = 0;
  std::shared_ptr<SkinManager> m_skin;
  Listener m_primary {nullptr, nullptr};
  std::vector<Listener> m_filters;

  HWND m_window = nullptr;
  bool m_layered = false;
  std::unique_ptr<View> m_root;
  bool m_layoutDue = true;
  std::vector<unsigned> m_resized;
  bool m_raisingResized = false;
  FrameSurface m_surface;
  std::unique_ptr<FrameInput> m_input;
  ModalRun* m_modal = nullptr;
};

}  // namespace dui
}  // namespace vp
