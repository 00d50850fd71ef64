#include "addonmanager/KsAddonTables.h"

QMap<uint, KsAddon*>& KsAddonTables::loaded() {
  static QMap<uint, KsAddon*> table;
  return table;
}

QMap<uint, PendingUnpack>& KsAddonTables::pending() {
  static QMap<uint, PendingUnpack> table;
  return table;
}

void KsAddonTables::forget(KsAddon* addon) {
  for (auto it = loaded().begin(); it != loaded().end();) {
    it = it.value() == addon ? loaded().erase(it) : it + 1;
  }
}
