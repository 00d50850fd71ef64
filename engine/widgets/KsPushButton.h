#pragma once
// A button: a background frame item with one image per state (the theme's four-word button until
// told otherwise), and a content item holding an optional icon and a text, laid out side by side
// or one above the other. The content shifts by the press offset while the mouse button is down.
// Receivers see its clicks through eventSignals() (KsMouseClickedEvent). Lives on the
// user-interface thread.

#include "core/KsString.h"
#include "window/KsWidgetItem.h"

class KsGraphicsPixmapItem;
class KsGraphicsSimpleTextItem;

class KsPushButton : public KsWidgetItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsPushButton(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;

  // States: KsGraphicsFrameItem::Normal, Hover, Pressed, Focus, Disabled.
  void setStateImage(int state, const KsString& resourceName);
  // The normal image, whose size the button takes.
  void setImage(const KsString& resourceName);
  // Shows the text (in an item made on first use), at its natural size.
  void setText(const KsString& text);
  // No icon: the text is centred in the content.
  void clearIcon();
  // Icon then text left to right (true), or top to bottom.
  void setHorizontalLayout(bool horizontal);
  bool isHorizontalLayout() const { return m_horizontal; }

  KsGraphicsItem* contentItem() const { return m_content; }
  // Null until set.
  KsGraphicsPixmapItem* iconItem() const { return m_icon; }
  // Null until a text is set (or the icon cleared).
  KsGraphicsSimpleTextItem* textItem() const { return m_text; }

 private:
  KsGraphicsSimpleTextItem* ensureTextItem();
  // Moves the content by the press offset, or back.
  void pressContent(bool pressed);

  KsGraphicsItem* m_content;
  KsGraphicsPixmapItem* m_icon = nullptr;
  KsGraphicsSimpleTextItem* m_text = nullptr;
  bool m_horizontal = true;
  KsPointF m_pressOffset {1.0, 1.0};
};

KS_REGISTER_CLASS(KsPushButton)
