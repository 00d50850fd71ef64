#pragma once
// The process's resource loader: widget XML, style sheets, images and data are loaded by name
// through the handlers installed in it.

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QString>

#include <mutex>

class DuiResourceHandler;
class KSXmlDocument;

class DuiResourceLoader {
 public:
  // A handler is kept once; the newest is asked first. Handlers are borrowed, not owned.
  void installResourceHandler(DuiResourceHandler* handler);
  void removeResourceHandler(DuiResourceHandler* handler);
  bool isInstalled(DuiResourceHandler* handler) const;

  bool loadPixmap(const QString& name, QPixmap& out);
  bool loadXml(const QString& name, KSXmlDocument& doc);
  bool loadData(const QString& name, QByteArray& out);

 private:
  QList<DuiResourceHandler*> handlers() const;

  mutable std::mutex m_mutex;
  QList<DuiResourceHandler*> m_handlers;
};

DuiResourceLoader* getResourceLoader();
