#pragma once
// Shows one content item through the area and adds a vertical and a horizontal scroll bar while
// the content is larger than the area. The bars' values (0 to 1) place the content between its
// start and its last position; a content item that clips keeps its clip equal to the part that
// shows. The content's anchor margins count as part of its extent. Lives on the user-interface
// thread.

#include <memory>

#include "scene/KsItemChangeListener.h"
#include "window/KsWidgetItem.h"

class KsMouseWheelEvent;
class KsScrollBar;

class KsScrollArea : public KsWidgetItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsScrollArea(KsGraphicsItem* parent = nullptr);
  // Stops watching the area and the content before they go.
  ~KsScrollArea() override;
  const ClassRecord* classRecord() const override;

  // The area takes the item as its child; the content it had is deleted.
  void setContentItem(KsGraphicsItem* item);
  KsGraphicsItem* contentItem() const { return m_content; }
  // Null until the content first needed them; kept (hidden) when it fits again.
  KsScrollBar* horizontalBar() const { return m_horizontalBar; }
  KsScrollBar* verticalBar() const { return m_verticalBar; }

  // Called by the bars: places the content at a fraction (0 to 1) of its travel.
  void scrollHorizontal(double fraction);
  void scrollVertical(double fraction);
  // A wheel turned over the content: the vertical bar (else the horizontal one) steps.
  void wheel(const KsMouseWheelEvent& event);

 private:
  // Tells the area of every geometry change of the area and of the content.
  class ContentWatcher : public KsItemChangeListener {
   public:
    explicit ContentWatcher(KsScrollArea* area) : KsItemChangeListener(GeometryChange), m_area(area) {}
    void itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue) override;

   private:
    KsScrollArea* m_area;
  };

  double contentWidth() const;
  double contentHeight() const;
  void onGeometryChanged();
  void manageVerticalBar();
  void manageHorizontalBar();
  void updateContentClip();

  KsGraphicsItem* m_content = nullptr;  // a child
  KsScrollBar* m_horizontalBar = nullptr;
  KsScrollBar* m_verticalBar = nullptr;
  std::unique_ptr<ContentWatcher> m_watcher;
  bool m_updating = false;
};

KS_REGISTER_CLASS(KsScrollArea)
