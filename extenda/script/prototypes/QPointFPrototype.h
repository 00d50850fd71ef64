#pragma once
// The default prototype of script values that hold a QPointF: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QPointF>

class QPointFPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(qreal x READ x WRITE setX)
  Q_PROPERTY(qreal y READ y WRITE setY)

 public:
  static QPointFPrototype* instance();

  qreal x() const;
  void setX(qreal value);
  qreal y() const;
  void setY(qreal value);

 private:
  QPointFPrototype() = default;
};
