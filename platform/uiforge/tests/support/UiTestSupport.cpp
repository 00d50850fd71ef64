/*
 * Test helpers. pngOf encodes a small one-colour image to PNG bytes in memory.
 * MemoryResourceHandler registers itself with the resource loader when constructed and serves XML,
 * images and raw data from the bytes added under each name.
 */
#include "support/UiTestSupport.h"

#include "uiforge/DuiResourceLoader.h"
#include "uiforge/KSXmlDocument.h"

#include <QBuffer>
#include <QImage>

namespace uiforge_test {

QByteArray pngOf(const QColor& colour) {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

MemoryResourceHandler::MemoryResourceHandler() { getResourceLoader()->installResourceHandler(this); }

bool MemoryResourceHandler::loadPixmap(const QString& name, QPixmap& out) {
  // An unknown name fails without touching out; a known name also fails when its bytes are not a
  // readable image.
  return m_files.contains(name) && out.loadFromData(m_files.value(name));
}

bool MemoryResourceHandler::loadXml(const QString& name, KSXmlDocument& doc) {
  return m_files.contains(name) && doc.loadFromString(m_files.value(name));
}

bool MemoryResourceHandler::loadData(const QString& name, QByteArray& out) {
  if (!m_files.contains(name)) return false;
  out = m_files.value(name);
  return true;
}

}  // namespace uiforge_test
