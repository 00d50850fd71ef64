#pragma once
// A source of named resources for the widget library. The resource loader asks its installed
// handlers, newest first, until one answers.

#include <QByteArray>
#include <QObject>
#include <QPixmap>
#include <QString>

class KSXmlDocument;

class DuiResourceHandler : public QObject {
  Q_OBJECT

 public:
  explicit DuiResourceHandler(QObject* parent = nullptr);
  ~DuiResourceHandler() override;

  // The order of these three operations is part of the interface.
  virtual bool loadPixmap(const QString& name, QPixmap& out) = 0;
  virtual bool loadXml(const QString& name, KSXmlDocument& doc) = 0;
  virtual bool loadData(const QString& name, QByteArray& out) = 0;
};
