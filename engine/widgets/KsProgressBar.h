#pragma once
// A progress bar: a background frame item and a nine-grid chunk whose width is the bar's inner
// width (less the chunk margins) times value / maximum. Lives on the user-interface thread.

#include "core/KsString.h"
#include "window/KsWidgetItem.h"

class KsGraphicsMarginsPixmapItem;

class KsProgressBar : public KsWidgetItem {
 public:
  // The chunk's width follows the value; any other mode gives it the whole inner width.
  static constexpr int kProportional = 1;

  static const ClassRecord* staticClassRecord();

  explicit KsProgressBar(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;
  // A new geometry resizes the chunk.
  KsVariant itemChange(int change, const KsVariant& value) override;

  // Clamped to the range.
  void setValue(double value);
  double value() const { return m_value; }
  // The minimum only clamps the value; the chunk measures value / maximum.
  void setMinimum(double minimum);
  void setMaximum(double maximum);
  double minimum() const { return m_minimum; }
  double maximum() const { return m_maximum; }
  void setChunkMargins(int left, int top, int right, int bottom);
  // The chunk's image, with nine-grid margins 1, 0, 10, 0.
  void setChunkImage(const KsString& resourceName);
  KsGraphicsMarginsPixmapItem* chunkItem() const { return m_chunk; }

 private:
  void updateChunk();

  double m_minimum = 0.0;
  double m_maximum = 1.0;
  double m_value = 0.0;
  KsGraphicsMarginsPixmapItem* m_chunk = nullptr;
  KsMargins m_chunkMargins {2, 2, 2, 2};
  int m_mode = kProportional;
};

KS_REGISTER_CLASS(KsProgressBar)
