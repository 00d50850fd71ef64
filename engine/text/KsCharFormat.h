#pragma once
// How a run of characters is measured and drawn: a text style, and virtual operations that
// subclasses replace to measure or draw otherwise. Lives on the user-interface thread.

#include <map>

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"
#include "core/KsString.h"
#include "paint/KsTextStyle.h"
#include "scene/KsGeometry.h"

class KsPainter;

class KsCharFormat : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  // Takes a copy of the process-wide default style.
  KsCharFormat() = default;

  // The virtual operations, in the engine's slot order.
  const ClassRecord* classRecord() const override;
  ~KsCharFormat() override = default;
  // The width and height of the text's natural rectangle in the style. Texts measured before are
  // not measured again: an edit text lays out at every paint, and a blinking caret repaints it.
  virtual KsSizeF measure(const KsString& text) const;
  // The others measure through measure().
  virtual KsSizeF measureChars(const char16_t* units, int count) const;
  virtual KsSizeF measureChar(char16_t unit) const;
  // The painter's drawText into the rectangle; nothing when it is empty.
  virtual void draw(KsPainter* painter, const KsRectF& rect, const KsString& text) const;
  // Measures the text and draws it through draw() into the rectangle of that size from the point,
  // everything rounded to whole pixels.
  virtual void drawChars(KsPainter* painter, const KsPointF& point, const char16_t* units, int count) const;
  virtual void drawChar(KsPainter* painter, const KsPointF& point, char16_t unit) const;
  // Kept for the slot order; what they stand for is unknown, and they do nothing.
  virtual void reserved1() const {}
  virtual void reserved2() const {}
  virtual void reserved3() const {}

  const KsTextStyle& textStyle() const { return m_style; }
  void setTextStyle(const KsTextStyle& style);

 private:
  KsTextStyle m_style;
  // What measure found, in this style; emptied when it holds too many.
  mutable std::map<KsString, KsSizeF> m_measured;
};

KS_REGISTER_CLASS(KsCharFormat)
