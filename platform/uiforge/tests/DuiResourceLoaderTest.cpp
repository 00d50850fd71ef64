/*
 * Checks how the resource loader chooses among installed handlers. The newest is asked first, and
 * a handler installed again keeps its place rather than moving ahead or being asked twice. A
 * handler that is destroyed drops out of the loader, and one that is removed is no longer
 * installed.
 */
#include "uiforge/DuiResourceHandler.h"
#include "uiforge/DuiResourceLoader.h"
#include "uiforge/KSXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers only names that start with its prefix; loadXml wraps the answer in an <r> element so its
// text can be read back.
class NamedHandler : public DuiResourceHandler {
 public:
  NamedHandler(QString prefix, QByteArray answer) : m_prefix(std::move(prefix)), m_answer(std::move(answer)) {}
  bool loadPixmap(const QString&, QPixmap&) override { return false; }
  bool loadXml(const QString& name, KSXmlDocument& doc) override {
    return name.startsWith(m_prefix) && doc.loadFromString(QByteArray("<r>") + m_answer + "</r>");
  }
  bool loadData(const QString& name, QByteArray& out) override {
    if (!name.startsWith(m_prefix)) return false;
    out = m_answer;
    return true;
  }

 private:
  QString m_prefix;
  QByteArray m_answer;
};

TEST(DuiResourceLoaderTest, NewestHandlerIsAskedFirstAndEachIsKeptOnce) {
  DuiResourceLoader* loader = getResourceLoader();
  // "*" matches every name used here except "?1/a", while "*1" matches only the "*1/..." ones, so
  // for "*1/a" both handlers could answer and their order decides.
  auto older = std::make_unique<NamedHandler>(QStringLiteral("*"), "older");
  auto newer = std::make_unique<NamedHandler>(QStringLiteral("*1"), "newer");
  loader->installResourceHandler(older.get());
  loader->installResourceHandler(newer.get());
  // Installing older again must not put it ahead of newer: "*1/a" still answers "newer".
  loader->installResourceHandler(older.get());
  QByteArray out;
  EXPECT_TRUE(loader->loadData(QStringLiteral("*1/a"), out));
  EXPECT_EQ(out, QByteArray("newer"));
  EXPECT_TRUE(loader->loadData(QStringLiteral("*2/a"), out));
  EXPECT_EQ(out, QByteArray("older"));
  KSXmlDocument doc;
  EXPECT_TRUE(loader->loadXml(QStringLiteral("*1/x"), doc));
  EXPECT_EQ(doc.elementText(QStringLiteral("r")), QStringLiteral("newer"));
  EXPECT_FALSE(loader->loadData(QStringLiteral("?1/a"), out));

  newer.reset();  // a handler that dies leaves the loader
  EXPECT_TRUE(loader->loadData(QStringLiteral("*1/a"), out));
  EXPECT_EQ(out, QByteArray("older"));
  loader->removeResourceHandler(older.get());
  EXPECT_FALSE(loader->isInstalled(older.get()));
  // After removal no handler whose prefix matches is left, so the load fails.
  EXPECT_FALSE(loader->loadData(QStringLiteral("*1/a"), out));
}

}  // namespace
