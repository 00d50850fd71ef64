/*
 * Reads and writes the width and height of the QSizeF held by the calling script object through
 * KsValuePrototype; the one instance lives in a function-local static.
 */
#include "script/prototypes/QSizeFPrototype.h"

#include <memory>

QSizeFPrototype* QSizeFPrototype::instance() {
  static const std::unique_ptr<QSizeFPrototype> prototype(new QSizeFPrototype);
  return prototype.get();
}

qreal QSizeFPrototype::width() const { return KsValuePrototype::valueOf<QSizeF>(thisObject()).width(); }

void QSizeFPrototype::setWidth(qreal value) {
  // When heldIn finds no QSizeF it returns null and the write is dropped without error.
  if (QSizeF* held = KsValuePrototype::heldIn<QSizeF>(thisObject())) held->setWidth(value);
}

qreal QSizeFPrototype::height() const { return KsValuePrototype::valueOf<QSizeF>(thisObject()).height(); }

void QSizeFPrototype::setHeight(qreal value) {
  if (QSizeF* held = KsValuePrototype::heldIn<QSizeF>(thisObject())) held->setHeight(value);
}
