#pragma once
// An item that shows one image, stretched over its rectangle; setting the image gives the item
// the image's size. Lives on the user-interface thread.

#include "paint/KsPixmap.h"
#include "scene/KsGraphicsItem.h"

class KsGraphicsPixmapItem : public KsGraphicsItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsPixmapItem(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr);
  const ClassRecord* classRecord() const override;
  void paint(KsPainter* painter) override;

  // The item's rectangle becomes 0, 0 and the image's size.
  void setPixmap(const KsPixmap& pixmap);
  const KsPixmap& pixmap() const { return m_pixmap; }
  // Where the image's top-left corner is drawn, in item coordinates.
  void setOffset(const KsPointF& offset);
  KsPointF offset() const { return m_offset; }

 private:
  KsPixmap m_pixmap;
  KsPointF m_offset;
};

KS_REGISTER_CLASS(KsGraphicsPixmapItem)
