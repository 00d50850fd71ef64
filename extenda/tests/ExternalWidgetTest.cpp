/*
 * Checks that the external widget reports its scene position and size as JSON with rounded
 * integers, and that it emits globalGeometryChanged whenever it or a parent moves or it is
 * resized. A second test builds one from an add-on's window XML by its class name and reaches it
 * from script through its named parents.
 */
#include "support/ScriptAddonFixture.h"
#include "uiforge/DuiFrameWindow.h"
#include "widget/VeyoExternalWidget.h"

#include <QGraphicsScene>

#include <gtest/gtest.h>

using namespace extenda_test;

namespace {

using ExternalWidgetTest = ScriptAddonFixture;

// The parent sits at (4, 6) and the widget at (6, 14) inside it, so the scene position is (10,
// 20).
TEST_F(ExternalWidgetTest, ReportsItsScenePositionAndSize) {
  QGraphicsScene scene;
  auto* parent = new DuiWidget;
  scene.addItem(parent);
  parent->setPos(4, 6);
  auto* external = new VeyoExternalWidget(parent);
  EXPECT_TRUE(external->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
  external->setGeometry(QRectF(6, 14, 200, 100));
  EXPECT_EQ(external->getPos(), QStringLiteral("{\"x\":10,\"y\":20,\"cx\":200,\"cy\":100}"));
  // Rounding turns 200.4 into 200 and 99.6 into 100.
  external->resize(200.4, 99.6);
  EXPECT_EQ(external->getPos(), QStringLiteral("{\"x\":10,\"y\":20,\"cx\":200,\"cy\":100}"));  // rounded

  QList<QList<int>> reports;
  QObject::connect(external, &VeyoExternalWidget::globalGeometryChanged,
                   [&](int x, int y, int w, int h) { reports.append({x, y, w, h}); });
  parent->setPos(54, 36);  // the parent moves, the widget follows
  ASSERT_FALSE(reports.isEmpty());
  // The parent at (54, 36) plus the widget's offset (6, 14) gives (60, 50).
  EXPECT_EQ(reports.last(), (QList<int> {60, 50, 200, 100}));
  reports.clear();
  external->resize(300, 50);
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_EQ(reports.last(), (QList<int> {60, 50, 300, 50}));
  reports.clear();
  external->setPos(0, 0);
  ASSERT_FALSE(reports.isEmpty());
  // With the widget at (0, 0) inside the parent, it lands on the parent's scene position (54, 36).
  EXPECT_EQ(reports.last(), (QList<int> {54, 36, 300, 50}));
}

TEST_F(ExternalWidgetTest, WidgetXmlBuildsItByName) {
  const KsUtility::zip::MemoryEntries files {qMakePair(
      QStringLiteral("ui/main.xml"),
      QByteArray("<window width=\"300\" height=\"200\"><DuiWidget name=\"box\" x=\"10\" y=\"5\" width=\"250\" height=\"150\">"
                 "<VeyoExternalWidget name=\"ext\" x=\"7\" y=\"9\" width=\"120\" height=\"80\"/></DuiWidget></window>"))};
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  ASSERT_TRUE(run(addon.get(), "Sys.createWindow('*30001/ui/main.xml')").toBool());
  auto* window = qobject_cast<DuiFrameWindow*>(KsScriptWrap::objectOf(run(addon.get(), "Window")));
  ASSERT_NE(window, nullptr);
  auto* external = window->rootWidget()->findChild<VeyoExternalWidget*>(QStringLiteral("ext"));
  ASSERT_NE(external, nullptr);
  // The box at (10, 5) plus the widget at (7, 9) gives (17, 14); after the box moves to (20, 30),
  // the widget is at (27, 39).
  EXPECT_EQ(run(addon.get(), "Window.rootWidget().box.ext.getPos()").toString(),
            QStringLiteral("{\"x\":17,\"y\":14,\"cx\":120,\"cy\":80}"));
  run(addon.get(), "var seen = ''; Window.rootWidget().box.ext.globalGeometryChanged.connect("
                   "function(x, y, w, h) { seen = [x, y, w, h].join(); });");
  window->rootWidget()->findChild<DuiWidget*>(QStringLiteral("box"))->setPos(20, 30);
  EXPECT_EQ(run(addon.get(), "seen").toString(), QStringLiteral("27,39,120,80"));
}

}  // namespace
