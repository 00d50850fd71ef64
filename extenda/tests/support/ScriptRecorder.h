#pragma once
// A native object that tests hand to scripts (as a global): it records what scripts tell it and
// answers with native values, so that a test sees the conversions both ways.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// Values as "type value" texts: QVariant's own comparison converts (true equals "end").
inline QStringList strictly(const QVariantList& values) {
  QStringList typed;
  for (const QVariant& value : values) typed << QString::fromLatin1(value.typeName()) + QLatin1Char(' ') + value.toString();
  return typed;
}

class ScriptRecorder : public QObject {
  Q_OBJECT

 public:
  QVariantList values;
  QList<quint32> ids;
  QList<QPointer<QObject>> kept;
  QByteArray bytesToGive;
  std::function<void()> onPoke;  // what a script's poke() does on the native side
  QElapsedTimer clock;            // started by the test; stamp() notes its milliseconds
  QList<double> stamps;

  Q_INVOKABLE void record(const QVariant& value) { values.append(value); }
  Q_INVOKABLE void stamp(const QVariant& value) {
    values.append(value);
    stamps.append(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  Q_INVOKABLE void takeIds(const QList<quint32>& list) { ids = list; }
  Q_INVOKABLE QByteArray giveBytes() const { return bytesToGive; }
  Q_INVOKABLE void keep(QObject* object) { kept.append(object); }
  Q_INVOKABLE void poke() {
    if (onPoke) onPoke();
  }
};

// The host's receiver of a template add-on's bytes (sigRecv).
class ByteReceiver : public QObject {
  Q_OBJECT

 public:
  QList<QPair<quint32, QByteArray>> received;
  std::function<void()> onReceive;  // what the host does on each

 public slots:
  void onRecv(quint32 addonId, const QByteArray& bytes) {
    received.append(qMakePair(addonId, bytes));
    if (onReceive) onReceive();
  }
};
