/*
 * Integer counterpart of the QSizeF prototype: properties read the held QSize through valueOf and
 * write it in place through heldIn, with one instance in a function-local static.
 */
#include "script/prototypes/QSizePrototype.h"

#include <memory>

QSizePrototype* QSizePrototype::instance() {
  static const std::unique_ptr<QSizePrototype> prototype(new QSizePrototype);
  return prototype.get();
}

int QSizePrototype::width() const { return KsValuePrototype::valueOf<QSize>(thisObject()).width(); }

void QSizePrototype::setWidth(int value) {
  // A null from heldIn drops the write without error.
  if (QSize* held = KsValuePrototype::heldIn<QSize>(thisObject())) held->setWidth(value);
}

int QSizePrototype::height() const { return KsValuePrototype::valueOf<QSize>(thisObject()).height(); }

void QSizePrototype::setHeight(int value) {
  if (QSize* held = KsValuePrototype::heldIn<QSize>(thisObject())) held->setHeight(value);
}
