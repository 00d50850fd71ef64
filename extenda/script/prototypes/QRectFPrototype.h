#pragma once
// The default prototype of script values that hold a QRectF: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QRectF>

class QRectFPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(qreal left READ left WRITE setLeft)
  Q_PROPERTY(qreal right READ right WRITE setRight)
  Q_PROPERTY(qreal top READ top WRITE setTop)
  Q_PROPERTY(qreal bottom READ bottom WRITE setBottom)

 public:
  static QRectFPrototype* instance();

  qreal left() const;
  void setLeft(qreal value);
  qreal right() const;
  void setRight(qreal value);
  qreal top() const;
  void setTop(qreal value);
  qreal bottom() const;
  void setBottom(qreal value);

 private:
  QRectFPrototype() = default;
};
