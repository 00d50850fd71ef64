/*
 * Keeps a process-wide table, guarded by one mutex, that maps each widget type name to the
 * registrations naming it. Each DuiTypeRegister object appends itself when it is constructed and
 * takes itself out when it is destroyed. isRegistered and create both look up the oldest
 * registration left for a name.
 */
#include "uiforge/DuiTypeRegister.h"

#include "ksbase/KsLog.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <mutex>

namespace {

// Per type name, the entries that registered it with their factories, oldest first: the oldest is
// the one in use.
using Entries = QList<QPair<const DuiTypeRegister*, DuiTypeRegister::Factory>>;

struct TypeTable {
  std::mutex mutex;
  QHash<QString, Entries> entries;
};

TypeTable& table() {
  // A function-local static is built on first use, so registration objects that are themselves
  // statics in other files find the table ready.
  static TypeTable t;
  return t;
}

DuiTypeRegister::Factory factoryOf(const QString& typeName) {
  std::lock_guard<std::mutex> lock(table().mutex);
  const Entries entries = table().entries.value(typeName);
  return entries.isEmpty() ? nullptr : entries.first().second;
}

}  // namespace

DuiTypeRegister::DuiTypeRegister(const char* typeName, Factory factory) : m_typeName(QString::fromLatin1(typeName)) {
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(table().mutex);
    Entries& entries = table().entries[m_typeName];
    // Decided under the lock, but logged only after the lock is released.
    taken = !entries.isEmpty();
    entries.append(qMakePair(this, factory));
  }
  if (taken) {
    ksbase::log(1, "Dui", __FILE__, __LINE__,
                QStringLiteral("widget type %1 registered twice; the first registration stays in use").arg(m_typeName));
  }
}

DuiTypeRegister::~DuiTypeRegister() {
  std::lock_guard<std::mutex> lock(table().mutex);
  Entries& entries = table().entries[m_typeName];
  // Only this object's entry is removed. If it was the first, the next registration of the same
  // name moves to the front and takes over.
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first != this) continue;
    entries.erase(it);
    break;
  }
  // Dropping the emptied list keeps a name with no registration out of the hash.
  if (entries.isEmpty()) table().entries.remove(m_typeName);
}

bool DuiTypeRegister::isRegistered(const QString& typeName) { return factoryOf(typeName) != nullptr; }

DuiWidget* DuiTypeRegister::create(const QString& typeName, QGraphicsItem* parent) {
  const Factory factory = factoryOf(typeName);
  return factory ? factory(parent) : nullptr;
}
