/*
 * Reads and writes the family and point size of the QFont held by the script value a property is
 * used on, found through thisObject(), so one shared object serves every font value.
 */
#include "script/prototypes/QFontPrototype.h"

#include <memory>

QFontPrototype* QFontPrototype::instance() {
  static const std::unique_ptr<QFontPrototype> prototype(new QFontPrototype);
  return prototype.get();
}

QString QFontPrototype::familyName() const { return KsValuePrototype::valueOf<QFont>(thisObject()).family(); }

void QFontPrototype::setFamilyName(const QString& value) {
  // On a value holding no variant, nothing is written.
  if (QFont* held = KsValuePrototype::heldIn<QFont>(thisObject())) held->setFamily(value);
}

int QFontPrototype::pointSize() const { return KsValuePrototype::valueOf<QFont>(thisObject()).pointSize(); }

void QFontPrototype::setPointSize(int value) {
  if (QFont* held = KsValuePrototype::heldIn<QFont>(thisObject())) held->setPointSize(value);
}
