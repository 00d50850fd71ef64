#include "addonmanager/KsAddonTables.h"

// Never destroyed: a host's static objects may let go of managers and add-ons after ours are gone.
QMap<uint, KsAddon*>& KsAddonTables::loaded() {
  static auto* table = new QMap<uint, KsAddon*>;
  return *table;
}

QMap<uint, PendingUnpack>& KsAddonTables::pending() {
  static auto* table = new QMap<uint, PendingUnpack>;
  return *table;
}

void KsAddonTables::forget(KsAddon* addon) {
  for (auto it = loaded().begin(); it != loaded().end();) {
    it = it.value() == addon ? loaded().erase(it) : it + 1;
  }
}
