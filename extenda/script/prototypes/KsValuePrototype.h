#pragma once
// What the value prototypes share: reading the value a script object holds, and reaching it in
// place. The pointer meta types ("QRect*", ...) are registered by the script types.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QScriptEngine>
#include <QScriptValue>
#include <QScriptable>
#include <QVariant>

Q_DECLARE_METATYPE(QRect*)
Q_DECLARE_METATYPE(QRectF*)
Q_DECLARE_METATYPE(QPoint*)
Q_DECLARE_METATYPE(QPointF*)
Q_DECLARE_METATYPE(QSize*)
Q_DECLARE_METATYPE(QSizeF*)
Q_DECLARE_METATYPE(QColor*)
Q_DECLARE_METATYPE(QFont*)
Q_DECLARE_METATYPE(QMargins)

namespace KsValuePrototype {

// The held value, converted when Qt can convert it; a default value otherwise.
template <class T>
T valueOf(const QScriptValue& object) {
  const QVariant held = object.toVariant();
  return held.canConvert<T>() ? held.value<T>() : T();
}

// The value inside the object, to change in place; null when the object holds none of type T.
template <class T>
T* heldIn(const QScriptValue& object) {
  return object.isVariant() ? qscriptvalue_cast<T*>(object) : nullptr;
}

}  // namespace KsValuePrototype
