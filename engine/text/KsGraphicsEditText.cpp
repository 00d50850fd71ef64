/*
 * An edit-text item that owns its document and layout engine. paint() lays the document out in the
 * bounding rectangle and shifts every fragment, the caret and the selection by the whole-pixel
 * text origin. Focus events reach focusIn() and focusOut() through lambdas on the item's own
 * handler, and these drive the shared input-focus painter. Width changes invalidate the layout
 * only when the first text format depends on the width.
 */
#include "text/KsGraphicsEditText.h"

#include <vector>

#include "paint/KsPainter.h"
#include "scene/KsDefaultItemEventHandler.h"
#include "scene/KsHoverFocusEvents.h"
#include "text/KsCharFormat.h"
#include "text/KsInputFocusPainter.h"
#include "text/KsTextDocument.h"
#include "text/KsTextFormat.h"
#include "text/KsTextLayoutEngine.h"

namespace {

// Cleared by a width change when the layout depends on the width.
constexpr int kWidthLayoutFlag = 1;
const KsColor kCaretColor(0, 0, 0, 255);
// An alpha of 64 lets the text show through, since the selection is filled after the text.
const KsColor kSelectionColor(0, 0, 151, 64);

KsRttiObject* CreateEditText() { return new KsGraphicsEditText(); }

KsRectF Moved(const KsRectF& rect, const KsPoint& offset) { return rect.translated(offset.x, offset.y); }

KsPointF Moved(const KsPoint& point, const KsPoint& offset) { return KsPointF(point.x + offset.x, point.y + offset.y); }

}  // namespace

const ClassRecord* KsGraphicsEditText::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsEditText", ksTypeId("GETT"), &CreateEditText,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsGraphicsEditText));
  return record;
}

KsGraphicsEditText::KsGraphicsEditText(KsGraphicsItem* parent, KsGraphicsScene* scene)
    : KsGraphicsItem(parent, scene), m_document(new KsTextDocument()), m_layoutEngine(new KsTextLayoutEngine()) {
  setObjectName(KsString(u"graphicsEditText"));
  // Keeps fragments that overflow the rectangle from drawing outside the item's shape.
  setFlag(ClipsToShape);
  auto* handler = new KsDefaultItemEventHandler();
  // The lambdas capture this, so they act only on this item and only while this handler stays
  // installed.
  handler->connect(KsFocusInEvent::staticClassRecord(), [this](KsGraphicsItem*, KsEvent*) { focusIn(); });
  handler->connect(KsFocusOutEvent::staticClassRecord(), [this](KsGraphicsItem*, KsEvent*) { focusOut(); });
  setEventHandler(handler);
}

KsGraphicsEditText::~KsGraphicsEditText() {
  // A scene drops a destroyed focus item without telling it.
  KsInputFocusPainter* caret = KsInputFocusPainter::existing();
  // Stops the blink only when the caret painter still names this item as its focus item.
  if (caret != nullptr && caret->focusItem() == this) caret->stopBlinking();
}

const ClassRecord* KsGraphicsEditText::classRecord() const { return staticClassRecord(); }

void KsGraphicsEditText::setTextOrigin(const KsPointF& origin) {
  m_textOrigin = origin;
  // Everything drawn is shifted by the origin, so the whole item is repainted.
  update();
}

void KsGraphicsEditText::paint(KsPainter* painter) {
  const KsRectF area = boundingRect();
  // The origin is reduced to whole pixels once, and the same offset is used for text, caret and
  // selection.
  const KsPoint offset = m_textOrigin.toPoint();
  std::vector<KsString> strings;
  std::vector<KsRectF> rects;
  std::vector<const KsCharFormat*> formats;
  // Fills three parallel vectors: entry i of strings, rects and formats describes one fragment.
  m_layoutEngine->layout(*m_document, area, &strings, &rects, &formats);
  for (std::size_t i = 0; i < strings.size(); ++i) formats[i]->draw(painter, Moved(rects[i], offset), strings[i]);

  KsPoint top;
  KsPoint bottom;
  // The caret is drawn only when the layout reports a cursor line and a caret painter is
  // available.
  if (m_layoutEngine->cursorLine(*m_document, area, &top, &bottom)) {
    if (KsInputFocusPainter* caret = KsInputFocusPainter::instance()) {
      caret->drawCaret(painter, this, Moved(top, offset), Moved(bottom, offset), kCaretColor);
    }
  }

  std::vector<KsRectF> selection;
  m_layoutEngine->selectionRects(*m_document, area, &selection);
  // Drawn last, so the translucent fill lies over the text and the caret.
  for (const KsRectF& rect : selection) painter->fillRect(Moved(rect, offset), kSelectionColor);
}

void KsGraphicsEditText::itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) {
  // Only a change of width counts. A move or a height change keeps the current layout.
  if (change == GeometryChange && newValue.toRectF().width != oldValue.toRectF().width) {
    const KsTextFormat* format = m_document->firstTextFormat();
    if (format != nullptr && format->isWidthDependent()) m_layoutEngine->invalidate(kWidthLayoutFlag);
  }
  // The base class still receives every change.
  KsGraphicsItem::itemChanged(change, newValue, oldValue);
}

void KsGraphicsEditText::focusIn() {
  KsInputFocusPainter* caret = KsInputFocusPainter::instance();
  // Without a caret painter, gaining focus does nothing.
  if (caret == nullptr) return;
  caret->setFocusItem(this);
  caret->startBlinking();
}

void KsGraphicsEditText::focusOut() {
  KsInputFocusPainter* caret = KsInputFocusPainter::existing();
  // If another item has already become the caret's focus item, its blink is left running.
  if (caret != nullptr && caret->focusItem() == this) caret->stopBlinking();
}
