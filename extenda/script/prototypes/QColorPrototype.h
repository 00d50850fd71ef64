#pragma once
// The default prototype of script values that hold a QColor: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QColor>

class QColorPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(int red READ red WRITE setRed)
  Q_PROPERTY(int green READ green WRITE setGreen)
  Q_PROPERTY(int blue READ blue WRITE setBlue)

 public:
  static QColorPrototype* instance();

  int red() const;
  void setRed(int value);
  int green() const;
  void setGreen(int value);
  int blue() const;
  void setBlue(int value);

 private:
  QColorPrototype() = default;
};
