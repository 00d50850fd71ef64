/*
 * Reads and writes the four edges of the QRectF held by the script value a property is used on,
 * found through thisObject(); writes on a value holding no variant are dropped.
 */
#include "script/prototypes/QRectFPrototype.h"

#include <memory>

QRectFPrototype* QRectFPrototype::instance() {
  static const std::unique_ptr<QRectFPrototype> prototype(new QRectFPrototype);
  return prototype.get();
}

qreal QRectFPrototype::left() const { return KsValuePrototype::valueOf<QRectF>(thisObject()).left(); }

// Only that edge moves: QRectF(0,0,10,10) given left 3 keeps right at 10, so its width becomes 7.
void QRectFPrototype::setLeft(qreal value) {
  if (QRectF* held = KsValuePrototype::heldIn<QRectF>(thisObject())) held->setLeft(value);
}

// Right is x plus width, so QRectF(0,0,10,10) reads right 10, not 9 as a QRect would.
qreal QRectFPrototype::right() const { return KsValuePrototype::valueOf<QRectF>(thisObject()).right(); }

void QRectFPrototype::setRight(qreal value) {
  if (QRectF* held = KsValuePrototype::heldIn<QRectF>(thisObject())) held->setRight(value);
}

qreal QRectFPrototype::top() const { return KsValuePrototype::valueOf<QRectF>(thisObject()).top(); }

void QRectFPrototype::setTop(qreal value) {
  if (QRectF* held = KsValuePrototype::heldIn<QRectF>(thisObject())) held->setTop(value);
}

qreal QRectFPrototype::bottom() const { return KsValuePrototype::valueOf<QRectF>(thisObject()).bottom(); }

void QRectFPrototype::setBottom(qreal value) {
  if (QRectF* held = KsValuePrototype::heldIn<QRectF>(thisObject())) held->setBottom(value);
}
