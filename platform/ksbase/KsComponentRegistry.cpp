/*
 * Keeps a process-wide table of named component factories behind one mutex. Registering writes to
 * the table. coCreateComInstance copies a factory out under the lock, runs it, and hands back the
 * made object's IUnk_UUID interface.
 */
#include "ksbase/KsComponentRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct FactoryTable {
  std::mutex mutex;
  std::map<std::string, KsComponentFactory> factories;
};

FactoryTable& table() {
  // A function-local static, so the table is built on first use, even when that use comes during
  // static initialisation.
  static FactoryTable t;
  return t;
}

}  // namespace

void ksRegisterComponentFactory(const char* name, KsComponentFactory factory) {
  if (name == nullptr) return;
  std::lock_guard<std::mutex> lock(table().mutex);
  if (factory) {
    table().factories[name] = std::move(factory);
  } else {
    table().factories.erase(name);
  }
}

bool coCreateComInstance(const char* name, void** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (name == nullptr) return false;
  KsComponentFactory factory;
  {
    std::lock_guard<std::mutex> lock(table().mutex);
    const auto found = table().factories.find(name);
    if (found == table().factories.end()) return false;
    factory = found->second;
  }
  // The factory runs unlocked: it may itself make components by name.
  const comptr<ksComponentBase> made = comptr<ksComponentBase>::adopt(factory());
  if (!made) return false;
  return made->queryInterface(IUnk_UUID, out) && *out != nullptr;
}
