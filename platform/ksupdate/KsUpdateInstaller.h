#pragma once
// The install step of a download. Unpacking (kind 33): the 7z goes into a fresh folder beside the
// target; a missing target folder is that folder moved into place, an existing one takes the
// entries in (replacing files of the same names, removing nothing else); the mark file "~" + md5
// that tells the package is complete comes last. Storing (kind 17): the download, already a file
// beside the target file, is renamed onto it; no mark file.

#include <QByteArray>
#include <QString>

class KsUpdateInstaller {
 public:
  // A package whose entries unpack to more fails the install.
  static constexpr qint64 kMaxInstalledBytes = 1024LL * 1024 * 1024;

  KsUpdateInstaller(const QString& targetFolder, const QString& md5, const QString& commands,
                    qint64 maxInstalledBytes = kMaxInstalledBytes);

  // False (with the reason in error) leaves the target as it was.
  bool install(const QByteArray& archive, QString* error);

  // Moves the downloaded file (in the target's folder) onto the target file. The download is gone
  // afterwards either way; false (with the reason in error) leaves the target file as it was.
  static bool storeFile(const QString& downloadedFile, const QString& targetFile, QString* error);

 private:
  void runCommands(const QString& folder);

  QString m_target;  // without a trailing '/'
  QString m_md5;
  QString m_commands;
  qint64 m_maxInstalledBytes;
};
