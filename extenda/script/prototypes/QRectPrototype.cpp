/*
 * Reads and writes the four edges of the QRect held by the script value a property is used on,
 * found through thisObject(); writes on a value holding no variant are dropped.
 */
#include "script/prototypes/QRectPrototype.h"

#include <memory>

QRectPrototype* QRectPrototype::instance() {
  static const std::unique_ptr<QRectPrototype> prototype(new QRectPrototype);
  return prototype.get();
}

// A value that does not convert to QRect reads as QRect(): left and top 0, right and bottom -1.
int QRectPrototype::left() const { return KsValuePrototype::valueOf<QRect>(thisObject()).left(); }

void QRectPrototype::setLeft(int value) {
  if (QRect* held = KsValuePrototype::heldIn<QRect>(thisObject())) held->setLeft(value);
}

// Right is left plus width minus one: QRect(0,0,10,10) reads right 9, and setRight(4) leaves width
// 5.
int QRectPrototype::right() const { return KsValuePrototype::valueOf<QRect>(thisObject()).right(); }

void QRectPrototype::setRight(int value) {
  if (QRect* held = KsValuePrototype::heldIn<QRect>(thisObject())) held->setRight(value);
}

int QRectPrototype::top() const { return KsValuePrototype::valueOf<QRect>(thisObject()).top(); }

void QRectPrototype::setTop(int value) {
  if (QRect* held = KsValuePrototype::heldIn<QRect>(thisObject())) held->setTop(value);
}

int QRectPrototype::bottom() const { return KsValuePrototype::valueOf<QRect>(thisObject()).bottom(); }

void QRectPrototype::setBottom(int value) {
  if (QRect* held = KsValuePrototype::heldIn<QRect>(thisObject())) held->setBottom(value);
}
