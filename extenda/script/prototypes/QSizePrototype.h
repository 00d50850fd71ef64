#pragma once
// The default prototype of script values that hold a QSize: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QSize>

class QSizePrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(int width READ width WRITE setWidth)
  Q_PROPERTY(int height READ height WRITE setHeight)

 public:
  static QSizePrototype* instance();

  int width() const;
  void setWidth(int value);
  int height() const;
  void setHeight(int value);

 private:
  QSizePrototype() = default;
};
