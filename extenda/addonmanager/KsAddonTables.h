#pragma once
// The process-wide tables that every add-on manager shares: the loaded add-ons (an add-on in it
// counts as loaded) and the pending unpack entries (an id in it counts as unpacking). Neither is
// locked: both are used on the user-interface thread only.

#include <QMap>
#include <QString>

class KsAddon;

struct PendingUnpack {
  quint32 typeWord { 0 };
  quint32 addonId { 0 };
  quint32 version { 0 };
  QString name;
  bool builtIn { false };
};

class KsAddonTables {
 public:
  static QMap<uint, KsAddon*>& loaded();
  static QMap<uint, PendingUnpack>& pending();
  // Takes the add-on out of the loaded table wherever it is entered (an add-on that dies).
  static void forget(KsAddon* addon);
};
