#pragma once
// The default prototype of script values that hold a QRect (and QMargins, whose values read as an empty rectangle): properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QRect>

class QRectPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(int left READ left WRITE setLeft)
  Q_PROPERTY(int right READ right WRITE setRight)
  Q_PROPERTY(int top READ top WRITE setTop)
  Q_PROPERTY(int bottom READ bottom WRITE setBottom)

 public:
  static QRectPrototype* instance();

  int left() const;
  void setLeft(int value);
  int right() const;
  void setRight(int value);
  int top() const;
  void setTop(int value);
  int bottom() const;
  void setBottom(int value);

 private:
  QRectPrototype() = default;
};
