#pragma once
// "Utility": one object per add-on, made with its folder and id: screen and widget coordinates
// through the host, the mouse position, gzip, files of the package or on disk, and topmost windows.
// A child of its add-on; user-interface thread.

#include <QObject>
#include <QString>
#include <QVariant>

class DuiWidget;
class KsBinaryStream;

class KsUtilityScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  // Data that inflates to more is refused by unCompress.
  static constexpr qint64 kMaxUncompressedBytes = 256LL * 1024 * 1024;

  KsUtilityScriptObjectProxy(const QString& addonFolder, const QString& addonId, QObject* parent = nullptr);
  ~KsUtilityScriptObjectProxy() override;

  Q_INVOKABLE QVariant toScreenCoordinate(DuiWidget* widget, const QVariant& p);
  Q_INVOKABLE QVariant toWidgetCoordinate(DuiWidget* widget, const QVariant& p);
  Q_INVOKABLE QVariant cursorPos();
  Q_INVOKABLE bool compress(KsBinaryStream* src, KsBinaryStream* des, qint32 t);
  Q_INVOKABLE bool unCompress(KsBinaryStream* src, KsBinaryStream* des, qint32 t);
  Q_INVOKABLE bool isFileExists(const QString& name, bool useUserFolder);
  Q_INVOKABLE void setWindowTopmost(QObject* window, bool topmost);

 private:
  QString m_addonFolder;
  QString m_addonId;
};
