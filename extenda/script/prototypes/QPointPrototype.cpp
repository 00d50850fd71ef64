/*
 * Reads and writes x and y of the QPoint held by the script value a property is used on, found
 * through thisObject().
 */
#include "script/prototypes/QPointPrototype.h"

#include <memory>

QPointPrototype* QPointPrototype::instance() {
  static const std::unique_ptr<QPointPrototype> prototype(new QPointPrototype);
  return prototype.get();
}

// A value that does not convert to QPoint reads as QPoint(), so x and y read 0.
int QPointPrototype::x() const { return KsValuePrototype::valueOf<QPoint>(thisObject()).x(); }

void QPointPrototype::setX(int value) {
  if (QPoint* held = KsValuePrototype::heldIn<QPoint>(thisObject())) held->setX(value);
}

int QPointPrototype::y() const { return KsValuePrototype::valueOf<QPoint>(thisObject()).y(); }

void QPointPrototype::setY(int value) {
  if (QPoint* held = KsValuePrototype::heldIn<QPoint>(thisObject())) held->setY(value);
}
