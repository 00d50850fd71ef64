#pragma once
// The default prototype of script values that hold a QSizeF: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QSizeF>

class QSizeFPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(qreal width READ width WRITE setWidth)
  Q_PROPERTY(qreal height READ height WRITE setHeight)

 public:
  static QSizeFPrototype* instance();

  qreal width() const;
  void setWidth(qreal value);
  qreal height() const;
  void setHeight(qreal value);

 private:
  QSizeFPrototype() = default;
};
