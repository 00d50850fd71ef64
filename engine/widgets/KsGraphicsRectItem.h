#pragma once
// An item that fills its rectangle with one colour (opaque white at first). Lives on the
// user-interface thread.

#include "paint/KsColor.h"
#include "scene/KsGraphicsItem.h"

class KsGraphicsRectItem : public KsGraphicsItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsRectItem(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr);
  const ClassRecord* classRecord() const override;
  void paint(KsPainter* painter) override;

  void setFillColor(const KsColor& color);
  KsColor fillColor() const { return m_fillColor; }

 private:
  KsColor m_fillColor {255, 255, 255, 255};
};

KS_REGISTER_CLASS(KsGraphicsRectItem)
