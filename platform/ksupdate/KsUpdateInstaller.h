#pragma once
// The install step of a download: unpack the 7z into a fresh folder beside the target, move that
// folder into place, and only then write the mark file "~" + md5 that tells the package is complete.

#include <QByteArray>
#include <QString>

class KsUpdateInstaller {
 public:
  // A package whose entries unpack to more fails the install.
  static constexpr qint64 kMaxInstalledBytes = 1024LL * 1024 * 1024;

  KsUpdateInstaller(const QString& targetFolder, const QString& md5, const QString& commands,
                    qint64 maxInstalledBytes = kMaxInstalledBytes);

  // False (with the reason in error) leaves no part of the package under the target name.
  bool install(const QByteArray& archive, QString* error);

 private:
  void runCommands(const QString& folder);

  QString m_target;  // without a trailing '/'
  QString m_md5;
  QString m_commands;
  qint64 m_maxInstalledBytes;
};
