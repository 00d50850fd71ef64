/*
 * Keeps the process's list of resource handlers under a mutex. Pixmap, XML and data requests are
 * answered by asking each handler in turn, newest first, until one returns true. The loader is
 * made on first use and lives for the whole process.
 */
#include "uiforge/DuiResourceLoader.h"

#include "uiforge/DuiResourceHandler.h"
#include "uiforge/KSXmlDocument.h"

void DuiResourceLoader::installResourceHandler(DuiResourceHandler* handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Prepending puts the newest handler first; a null handler, or one already in the list, is
  // ignored.
  if (handler != nullptr && !m_handlers.contains(handler)) m_handlers.prepend(handler);
}

void DuiResourceLoader::removeResourceHandler(DuiResourceHandler* handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handlers.removeAll(handler);
}

bool DuiResourceLoader::isInstalled(DuiResourceHandler* handler) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handlers.contains(handler);
}

QList<DuiResourceHandler*> DuiResourceLoader::handlers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy, so the loads below ask the handlers without holding the lock, and a handler
  // may install or remove handlers while it is being asked.
  return m_handlers;
}

bool DuiResourceLoader::loadPixmap(const QString& name, QPixmap& out) {
  // When no handler answers, or none is installed, the result is false.
  for (DuiResourceHandler* handler : handlers()) {
    if (handler->loadPixmap(name, out)) return true;
  }
  return false;
}

bool DuiResourceLoader::loadXml(const QString& name, KSXmlDocument& doc) {
  for (DuiResourceHandler* handler : handlers()) {
    if (handler->loadXml(name, doc)) return true;
  }
  return false;
}

bool DuiResourceLoader::loadData(const QString& name, QByteArray& out) {
  for (DuiResourceHandler* handler : handlers()) {
    if (handler->loadData(name, out)) return true;
  }
  return false;
}

DuiResourceLoader* getResourceLoader() {
  // Never destroyed: handlers that die at process exit still remove themselves from it.
  static DuiResourceLoader* loader = new DuiResourceLoader;
  return loader;
}
