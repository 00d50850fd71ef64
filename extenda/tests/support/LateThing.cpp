/*
 * Defines the class that LateThing.h only declares: a mood (default "calm") and a poke count. Also
 * defines the functions that make one, view it as a QObject, and register its pointer type with
 * Qt.
 */
#include "support/LateThing.h"

#include <QMetaType>
#include <QObject>

class LateThing : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mood READ mood WRITE setMood)
  Q_PROPERTY(int pokes READ pokes)

 public:
  QString mood() const { return m_mood; }
  void setMood(const QString& mood) { m_mood = mood; }
  int pokes() const { return m_pokes; }
  Q_INVOKABLE void poke() { ++m_pokes; }

 private:
  QString m_mood { QStringLiteral("calm") };
  int m_pokes { 0 };
};

namespace extenda_test {

LateThing* makeLateThing(const QString& name) {
  auto* thing = new LateThing;
  thing->setObjectName(name);
  return thing;
}

// The conversion to QObject* compiles only here, where the class is complete.
QObject* objectOf(LateThing* thing) { return thing; }

void registerLateThing() { qRegisterMetaType<LateThing*>(); }

}  // namespace extenda_test

#include "LateThing.moc"
