/*
 * Reads and writes the channels of the QColor held by whichever script value a property is used
 * on, found through thisObject(), so one prototype object serves every colour value.
 */
#include "script/prototypes/QColorPrototype.h"

#include <memory>

QColorPrototype* QColorPrototype::instance() {
  static const std::unique_ptr<QColorPrototype> prototype(new QColorPrototype);
  return prototype.get();
}

int QColorPrototype::red() const { return KsValuePrototype::valueOf<QColor>(thisObject()).red(); }

void QColorPrototype::setRed(int value) {
  // A value that holds no variant yields no pointer, so the write is dropped without a script
  // error; otherwise the held colour changes in place.
  if (QColor* held = KsValuePrototype::heldIn<QColor>(thisObject())) held->setRed(value);
}

int QColorPrototype::green() const { return KsValuePrototype::valueOf<QColor>(thisObject()).green(); }

void QColorPrototype::setGreen(int value) {
  if (QColor* held = KsValuePrototype::heldIn<QColor>(thisObject())) held->setGreen(value);
}

int QColorPrototype::blue() const { return KsValuePrototype::valueOf<QColor>(thisObject()).blue(); }

void QColorPrototype::setBlue(int value) {
  if (QColor* held = KsValuePrototype::heldIn<QColor>(thisObject())) held->setBlue(value);
}
