#pragma once
// Folder rules of add-ons and the dropping of an add-on's cached resources. Folders use '/' and
// end with '/'; every one is empty while the host gives no add-ons root.

#include <QString>

constexpr quint32 kFrameworkVersion = 10100;

class KsAddonHelper {
 public:
  // The per-user add-ons root; empty without a host service root or its common service.
  static QString addonsRoot();
  static QString versionFolder(quint32 addonId, quint32 version);  // root + id + "/v" + version + "/"
  static QString builtInFolder(quint32 addonId);                   // program path + "addons/" + id + "/"
  static QString namedFolder(const QString& name);                 // root + name + "/"
  static QString programPath();  // as the host's common service reports it; empty without it

  // The install commands that copy the C run-time folder beside the program into an add-on's
  // folder (ending with '/').
  static QString runtimeCopyCommands(const QString& folder);

  // A digest text that may become a file name: exactly 32 hexadecimal digits.
  static bool isMd5Text(const QString& md5);

  // Drops the resource caches of the add-on whose folder this is (its version folder or its
  // built-in folder); the packages stay in the memory cache.
  static bool deleteAddonCache(const QString& path);
};
