#pragma once
// An item that shows a formatted text document: its fragments flowed into the item's rectangle and
// shifted by the text origin, its selection, and a blinking caret drawn through the input-focus
// painter. When the item gains focus it becomes that painter's focus item and starts the blink
// timer; losing focus stops it (the item's own event handler hears of both: a program that sets
// another handler takes that over). Only a Focusable item takes the focus, and nothing here edits
// the text. Lives on the user-interface thread.

#include <memory>

#include "core/ClassRegistry.h"
#include "scene/KsGraphicsItem.h"

class KsTextDocument;
class KsTextLayoutEngine;

class KsGraphicsEditText : public KsGraphicsItem {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsEditText(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr);
  ~KsGraphicsEditText() override;
  const ClassRecord* classRecord() const override;
  void paint(KsPainter* painter) override;
  // A new width invalidates the layout when the document's first text format depends on it.
  void itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) override;

  KsTextDocument* document() const { return m_document.get(); }
  KsTextLayoutEngine* layoutEngine() const { return m_layoutEngine.get(); }
  const KsPointF& textOrigin() const { return m_textOrigin; }
  void setTextOrigin(const KsPointF& origin);

 private:
  void focusIn();
  void focusOut();

  std::unique_ptr<KsTextDocument> m_document;
  std::unique_ptr<KsTextLayoutEngine> m_layoutEngine;
  KsPointF m_textOrigin;
};

KS_REGISTER_CLASS(KsGraphicsEditText)
