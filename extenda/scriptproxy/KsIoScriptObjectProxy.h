#pragma once
// "File": one file of the add-on's folder or of the user's folder, opened when made. Its path
// must stay inside that folder; a path that leaves it, or names anything but a plain file (a pipe,
// a device), leaves the file closed (reads give nothing, writes -1). Text is UTF-8. Made by
// scripts with new File(path, mode, useUserFolder), owned by the engine; user-interface thread.

#include <QDateTime>
#include <QObject>
#include <QString>

class KsBinaryStream;
class QFile;

class KsIoScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  // mode: "r" read (text), "w" write, "a" append, "t" truncate, "b" binary, read in order.
  KsIoScriptObjectProxy(const QString& addonId, const QString& addonFolder, const QString& path, const QString& mode,
                        bool useUserFolder, QObject* parent = nullptr);
  ~KsIoScriptObjectProxy() override;

  Q_INVOKABLE QString read(int len);
  Q_INVOKABLE QString read();
  Q_INVOKABLE QString readLine(int maxLen);
  Q_INVOKABLE QString readLine();
  Q_INVOKABLE bool readBinary(KsBinaryStream* obj, int len);
  Q_INVOKABLE bool readBinary(KsBinaryStream* obj);
  Q_INVOKABLE int write(const QString& data);
  Q_INVOKABLE int writeBinary(KsBinaryStream* data);
  Q_INVOKABLE int tell();
  Q_INVOKABLE void seek(int pos, int from);
  Q_INVOKABLE int size();
  Q_INVOKABLE void close();
  Q_INVOKABLE void flush();
  Q_INVOKABLE QDateTime createdTime();
  Q_INVOKABLE QDateTime lastModified();
  Q_INVOKABLE QDateTime lastRead();
  Q_INVOKABLE QString fileName();

 private:
  void open(const QString& path, const QString& mode, bool useUserFolder);
  bool isTextOpen() const;
  bool isBinaryOpen() const;

  QString m_addonId;
  QString m_addonFolder;
  QString m_fileName;  // empty while no file is allowed
  QFile* m_file;       // a child, opened from a file handle, so without a name of its own
};
