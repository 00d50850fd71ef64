#pragma once
// The window of one tip: a small skinned window, usually layered, that shows a body layout inside
// its frame, sizes itself to the body, places itself beside the anchor view (the view tagged with
// the definition's target tag below the target view) and tells the host's sink about clicks on its
// views. The kinds differ in how they are created, placed and shown. The task owns the window and
// gives it its definition and sink; a click holds the task while the sink is called, so that the
// host may close or let go of the tip from there. GUI thread only.

#include <memory>
#include <string>

#include "PanekitTips.h"
#include "PanekitWindowExT.h"
#include "PanekitWnd.h"
#include "PanekitTipsWndDataBase.h"

class PanekitTipTask;

class PanekitTipsBaseWnd : public PanekitWindowExT<PanekitTipsBaseWnd, PanekitWnd> {
 public:
  PanekitTipsBaseWnd() = default;
  ~PanekitTipsBaseWnd() override;

  void setDefinition(PanekitTipsWndDataBase* definition) { m_definition = definition; }
  // Takes a reference on the sink and lets go of the one it held.
  void setSink(IPanekitEvent* sink);
  void setTask(const std::weak_ptr<PanekitTipTask>& task) { m_task = task; }

  // Creates the window and applies the definition; the result of the creation.
  virtual bool create();
  // Places and shows the window when its owner is visible.
  virtual bool show();
  virtual bool hide();
  virtual bool placeAndShow();
  virtual bool refreshVisibility();
  // Forgets the definition, lets go of the sink, destroys the window.
  virtual void close();
  virtual bool reposition();
  // Applies the view changes (then forgets them), sizes the window and places it; true.
  virtual bool applyData();
  virtual bool setViewAttribute(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value);

  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;

 protected:
  virtual bool createSkinWindow();
  virtual bool showSkinWindow();
  // Sizes the window to its body and margins.
  virtual bool autoSize();
  virtual bool layoutFrame(int bodyWidth, int bodyHeight, int width, int height);
  virtual bool resizeWindow(int width, int height);

  bool windowExists() const { return ::IsWindow(m_hWnd) != FALSE; }
  // Creates the skinned window from the layout as the definition says.
  bool createFromLayout(const std::u16string& layoutId);
  // Inflates the body layout into "wtlTooltipsBodyHost" once.
  bool setBody(const std::u16string& layoutId);
  // The anchor view below the target view, invalid when there is none.
  vp::dui::VPDUIView anchor(const std::u16string& targetTag) const;
  // The anchor's region in screen coordinates.
  RECT anchorOnScreen(const vp::dui::VPDUIView& anchor) const;
  // Whether the anchor shows: its visibility decides the tip's; no anchor: true, nothing changes.
  bool followAnchor(const std::u16string& targetTag);
  // "fixPos" from four numbers.
  static bool SetFixPos(const vp::dui::VPDUIView& view, int x, int y, int width, int height);

  PanekitTipsWndDataBase* m_definition = nullptr;  // the task's

 private:
  IPanekitEvent* m_sink = nullptr;  // one reference
  std::weak_ptr<PanekitTipTask> m_task;
};
