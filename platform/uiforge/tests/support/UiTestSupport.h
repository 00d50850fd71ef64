#pragma once
// Helpers of the widget library's tests: resources served from memory. The test program's main
// makes the QApplication (ks_gtest's QT_MAIN).

#include "uiforge/DuiResourceHandler.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>

namespace uiforge_test {

// A 2 x 2 PNG of one colour.
QByteArray pngOf(const QColor& colour);

// Answers the names it holds: XML, images and data from memory. Installed while it lives.
class MemoryResourceHandler : public DuiResourceHandler {
 public:
  MemoryResourceHandler();
  void add(const QString& name, const QByteArray& bytes) { m_files.insert(name, bytes); }

  bool loadPixmap(const QString& name, QPixmap& out) override;
  bool loadXml(const QString& name, KSXmlDocument& doc) override;
  bool loadData(const QString& name, QByteArray& out) override;

 private:
  QMap<QString, QByteArray> m_files;
};

}  // namespace uiforge_test
