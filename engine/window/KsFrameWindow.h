#pragma once
// A widget that is a whole top-level window. It makes its own scene and view (and so, at the first
// show, its native window), stacks the layers in which the content, the pop-ups and the drop
// shadow live, answers the native window's hit test so that the frameless layered window can be
// moved and resized, and follows the native window's size, position and show state. Window
// messages, resizes, moves and shows reach the window item, where receivers connected through
// eventSignals() get them. Lives on the user-interface thread.
//
// Item tree (z values in brackets; every anchor fills its target):
//   "_fullcontentlayer"             top-level item of the scene, the whole client area
//     "border" [1]                  the shadow, a nine-grid image
//     "contentcontainerlayer"       inside the shadow margin
//       "background" [1]            the window's frame item, with its fill colour
//       "window" [2]                the frame window item itself, parent of the window's content
//         "popupLayer" [3]

#include <bitset>

#include "core/KsObject.h"
#include "core/KsString.h"
#include "core/KsTrackable.h"
#include "paint/KsColor.h"
#include "window/KsWidgetItem.h"

#include "base/WinTypes.h"

class KsEvent;
class KsGraphicsMarginsPixmapItem;
class KsGraphicsScene;
class KsGraphicsView;
class KsMoveEvent;
class KsNcHitTestEvent;
class KsResizeEvent;
class KsWinOnShowEvent;

class KsFrameWindow : public KsWidgetItem, public KsObject, public KsTrackable {
 public:
  enum Attribute {
    DeleteOnClose = 55,  // the object is deleted (later) once its native window is gone
    Resizable = 133,     // a 4-pixel resize border, a thick frame and a maximise box
  };
  static constexpr int kAttributeCount = 160;
  static constexpr int kResizeBorder = 4;
  // The bottom-right corner takes this much more room for the size grip.
  static constexpr int kSizeGripExtra = 10;

  static const ClassRecord* staticClassRecord();

  explicit KsFrameWindow(KsObject* parent = nullptr);
  // Takes the window item out of its scene, which then goes with the view.
  ~KsFrameWindow() override;
  const ClassRecord* classRecord() const override;
  // "w" and the object's address in hexadecimal.
  KsString itemPath() const override;

  using KsWidgetItem::children;
  using KsWidgetItem::objectName;
  using KsWidgetItem::setObjectName;

  // Shows the native window (made by the first show, and again after a close) with the command
  // at the stored geometry.
  void show(int showCommand);
  void hide() { show(0); }
  // Hides the window item and destroys the native window.
  void close();

  // Moves the native window when there is one; outside rectangle, right and bottom inclusive.
  void setGeometry(int x, int y, int width, int height);
  void setGeometry(const KsRect& rect);
  // Keeps the position.
  void resize(const KsSize& size);
  KsRect geometry() const { return m_geometry; }
  void setTitle(const KsString& title);
  const KsString& title() const { return m_title; }
  // The program's icon with this resource id.
  void setIcon(int resourceId);
  int iconId() const { return m_iconId; }
  void setCenterOnShow(bool on) { m_centerOnShow = on; }
  void setAttribute(int attribute, bool on = true);
  bool testAttribute(int attribute) const;
  void setBackgroundColor(const KsColor& color);

  // Null without a native window.
  HWND winId() const;
  KsGraphicsView* view() const { return m_view; }
  KsGraphicsItem* popupLayer() const { return m_popupLayer; }
  KsGraphicsItem* fullContentLayer() const { return m_fullContentLayer; }
  KsGraphicsItem* contentLayer() const { return m_contentLayer; }
  KsGraphicsMarginsPixmapItem* border() const { return m_border; }

  // The WM_NCHITTEST answer for the event's point.
  std::intptr_t hitTest(KsNcHitTestEvent* event);

 protected:
  // The native window has gone (its final message, or a close without one).
  void onWindowDestroyed();

 private:
  void buildLayers();
  void registerViewCallbacks();
  void onResize(KsResizeEvent* event);
  void onMove(KsMoveEvent* event);
  void onShow(KsWinOnShowEvent* event);
  // Whether the first widget under the point, or the nearest ancestor whose mode decides, is caption.
  bool isCaptionAt(KsNcHitTestEvent* event) const;

  KsGraphicsView* m_view = nullptr;    // a KsObject child
  KsGraphicsScene* m_scene = nullptr;  // a KsObject child; owns the layers
  KsGraphicsMarginsPixmapItem* m_border = nullptr;
  KsGraphicsItem* m_popupLayer = nullptr;
  KsGraphicsItem* m_fullContentLayer = nullptr;
  KsGraphicsItem* m_contentLayer = nullptr;
  KsString m_title;
  int m_iconId = 0;
  KsRect m_geometry {0, 0, 640, 480};
  bool m_centerOnShow = true;
  int m_cornerRadius = 5;
  int m_shadowMargin = 5;
  std::bitset<kAttributeCount> m_attributes;
};

KS_REGISTER_CLASS(KsFrameWindow)
