#pragma once
// An item that shows one text in one style, sized to the text unless given a rectangle. Lives on
// the user-interface thread.

#include "core/KsString.h"
#include "paint/KsTextStyle.h"
#include "scene/KsGraphicsItem.h"

class KsGraphicsSimpleTextItem : public KsGraphicsItem {
 public:
  static const ClassRecord* staticClassRecord();

  // Takes a copy of the process-wide default style.
  explicit KsGraphicsSimpleTextItem(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr);
  const ClassRecord* classRecord() const override;
  void paint(KsPainter* painter) override;

  // The item takes the text's natural size.
  void setText(const KsString& text);
  // The text is not measured: the item takes the rectangle.
  void setTextAndRect(const KsString& text, const KsRectF& rect);
  const KsString& text() const { return m_text; }
  const KsTextStyle& textStyle() const { return m_style; }
  // Both remeasure the text.
  void setTextStyle(const KsTextStyle& style);
  void setPixelSize(int pixelSize);
  // Repaints only: the size stays.
  void setColor(const KsColor& color);

 private:
  void resizeToText();

  KsString m_text;
  KsTextStyle m_style;
};

KS_REGISTER_CLASS(KsGraphicsSimpleTextItem)
