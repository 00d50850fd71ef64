#include "uiforge/DuiTypeRegister.h"

#include <QHash>
#include <QMutex>

namespace {

struct TypeTable {
  QMutex mutex;
  QHash<QString, DuiTypeRegister::Factory> factories;
};

TypeTable& table() {
  static TypeTable t;
  return t;
}

DuiTypeRegister::Factory factoryOf(const QString& typeName) {
  QMutexLocker lock(&table().mutex);
  return table().factories.value(typeName);
}

}  // namespace

DuiTypeRegister::DuiTypeRegister(const char* typeName, Factory factory)
    : m_typeName(QString::fromLatin1(typeName)), m_factory(factory) {
  QMutexLocker lock(&table().mutex);
  table().factories.insert(m_typeName, factory);
}

DuiTypeRegister::~DuiTypeRegister() {
  QMutexLocker lock(&table().mutex);
  // A later registration of the same name stays.
  if (table().factories.value(m_typeName) == m_factory) table().factories.remove(m_typeName);
}

bool DuiTypeRegister::isRegistered(const QString& typeName) { return factoryOf(typeName) != nullptr; }

DuiWidget* DuiTypeRegister::create(const QString& typeName, QGraphicsItem* parent) {
  const Factory factory = factoryOf(typeName);
  return factory ? factory(parent) : nullptr;
}
