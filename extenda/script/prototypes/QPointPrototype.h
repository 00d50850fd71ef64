#pragma once
// The default prototype of script values that hold a QPoint: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QPoint>

class QPointPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(int x READ x WRITE setX)
  Q_PROPERTY(int y READ y WRITE setY)

 public:
  static QPointPrototype* instance();

  int x() const;
  void setX(int value);
  int y() const;
  void setY(int value);

 private:
  QPointPrototype() = default;
};
