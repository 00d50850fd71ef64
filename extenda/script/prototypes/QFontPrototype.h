#pragma once
// The default prototype of script values that hold a QFont: properties that read and
// write the held value in place. One object for the process, shared by every engine.

#include "script/prototypes/KsValuePrototype.h"

#include <QFont>

class QFontPrototype : public QObject, public QScriptable {
  Q_OBJECT
  Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName)
  Q_PROPERTY(int pointSize READ pointSize WRITE setPointSize)

 public:
  static QFontPrototype* instance();

  QString familyName() const;
  void setFamilyName(const QString& value);
  int pointSize() const;
  void setPointSize(int value);

 private:
  QFontPrototype() = default;
};
