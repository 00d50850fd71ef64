#pragma once
// An item that stretches one image over its rectangle as a nine-grid: the corners 1:1, the edges
// tiled, and (unless told not to) the centre stretched. Backgrounds, frames and the progress chunk
// are drawn so. Lives on the user-interface thread.

#include "paint/KsPixmap.h"
#include "scene/KsGraphicsItem.h"

class KsGraphicsMarginsPixmapItem : public KsGraphicsItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsMarginsPixmapItem(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;
  void paint(KsPainter* painter) override;

  // The item takes the image's size.
  void setPixmap(const KsPixmap& pixmap);
  // The image a resource name stands for ("ksgui:shadow.png"); a missing one is the null pixmap.
  void setPixmap(const KsString& resourceName);
  const KsPixmap& pixmap() const { return m_pixmap; }
  void setMargins(const KsMargins& margins);
  const KsMargins& margins() const { return m_margins; }
  void setDrawCentre(bool on);
  bool drawsCentre() const { return (m_pixmapFlags & kDrawCentre) != 0; }

 private:
  static constexpr unsigned char kDrawCentre = 0x1;

  void drawCentre(KsPainter* painter, const KsRect& rect) const;

  KsMargins m_margins;
  KsPixmap m_pixmap;
  unsigned char m_pixmapFlags = kDrawCentre;
};

KS_REGISTER_CLASS(KsGraphicsMarginsPixmapItem)
