/*
 * Reads and writes x and y of the QPointF held by the script value a property is used on, found
 * through thisObject().
 */
#include "script/prototypes/QPointFPrototype.h"

#include <memory>

QPointFPrototype* QPointFPrototype::instance() {
  static const std::unique_ptr<QPointFPrototype> prototype(new QPointFPrototype);
  return prototype.get();
}

qreal QPointFPrototype::x() const { return KsValuePrototype::valueOf<QPointF>(thisObject()).x(); }

void QPointFPrototype::setX(qreal value) {
  // On a value holding no variant the write is ignored; otherwise the held point changes in place.
  if (QPointF* held = KsValuePrototype::heldIn<QPointF>(thisObject())) held->setX(value);
}

qreal QPointFPrototype::y() const { return KsValuePrototype::valueOf<QPointF>(thisObject()).y(); }

void QPointFPrototype::setY(qreal value) {
  if (QPointF* held = KsValuePrototype::heldIn<QPointF>(thisObject())) held->setY(value);
}
