#pragma once
// Every unpacked add-on package of the process, keyed by the add-on's folder. A package enters on
// its first successful load and stays until the process ends. One mutex covers every operation,
// the reading, verifying and unpacking of a package included.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <mutex>

class KsAddonMemCache {
 public:
  static KsAddonMemCache* instance();
  // Takes the lock, so that the packages go after the unpacking thread's last use of them.
  ~KsAddonMemCache();

  // Whether the package of the folder is cached, loading it from folder + fileName if needed.
  bool prepareAddonCache(const QString& folder, const QString& fileName, bool isBuildIn);
  // Copies the entry into out (when given). Inner names use '\' between folders.
  bool getAddonFile(const QString& folder, const QString& fileName, const QString& innerName, bool isBuildIn,
                    QByteArray* out);

 private:
  using Package = QMap<QString, QByteArray>;
  bool ensureLoaded(const QString& folder, const QString& fileName);

  // A std::mutex, whose order ThreadSanitizer sees.
  std::mutex m_mutex;
  QMap<QString, Package> m_packages;
};
