#pragma once
// The identity and folder of one add-on.

#include <QString>

class KsAddonPrivate {
 public:
  QString id;  // decimal add-on id
  quint32 version { 0 };
  QString name;
  QString path;  // the add-on's folder, ending with '/'
  bool builtIn { false };
  quint32 type { 0 };  // the type word
};
