/*
 * Checks DuiXmlUI building interfaces from XML documents read through the resource loader. A
 * <window> root makes a frameless DuiFrameWindow whose children are placed from their attributes,
 * and a <dialog> root makes a DuiDialog that dies with its parent widget. A <widget> root builds
 * into an existing DuiWidget, and replaceChildren swaps a widget's children only when the new
 * document builds. Any error in a document builds nothing and logs exactly one line.
 */
#include "ksbase/KsLog.h"
#include "support/UiTestSupport.h"
#include "uiforge/DuiDialog.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiImageWidget.h"
#include "uiforge/DuiLabelWidget.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/DuiXmlUI.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace uiforge_test;

namespace {

class DuiXmlUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources.add(QStringLiteral("*1/red.png"), pngOf(Qt::red));
    // Every test gets the red image and a log capture; TearDown drops the sink before lines goes
    // away with the fixture.
    ksbase::setLogSink([this](const ksbase::KsLogRecord& r) { lines.push_back(r.text); });
  }
  void TearDown() override { ksbase::setLogSink(nullptr); }

  std::unique_ptr<DuiFrameWindow> build(const char* xml, QWidget* parent = nullptr) {
    // Every build stores its XML under the same name, and the loop in AnythingWrongBuildsNothing
    // relies on that name reading the newest XML.
    resources.add(QStringLiteral("*1/ui.xml"), QByteArray(xml));
    return std::unique_ptr<DuiFrameWindow>(DuiXmlUI::createFromFile(QStringLiteral("*1/ui.xml"), parent));
  }

  MemoryResourceHandler resources;
  std::vector<QString> lines;
};

TEST_F(DuiXmlUITest, WindowShowsItsImageWhereTheXmlPlacesIt) {
  auto window = build(
      "<window name=\"main\" width=\"60\" height=\"40\" text=\"hello\">"
      "  <DuiImageWidget name=\"red\" x=\"10\" y=\"5\" width=\"20\" height=\"20\" image=\"*1/red.png\"/>"
      "  <DuiPushButton name=\"ok\" x=\"35\" y=\"5\" width=\"20\" height=\"10\" text=\"OK\" visible=\"false\"/>"
      "</window>");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), QStringLiteral("main"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("hello"));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->isWindow());
  // Building a window does not show it.
  EXPECT_FALSE(window->isVisible());
  auto* button = window->rootWidget()->findChild<DuiPushButton*>(QStringLiteral("ok"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("OK"));
  EXPECT_FALSE(button->isVisible());
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(60, 40));
  // Worked: the image covers x 10 to 30 and y 5 to 25, so (20, 15) lies inside it and is red,
  // while (5, 30) lies outside.
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(5, 30), QColor(Qt::red));
}

TEST_F(DuiXmlUITest, DialogRootMakesADialogThatDiesWithItsParent) {
  auto parent = std::make_unique<QWidget>();
  // release() leaves ownership to the parent, and the QPointer shows whether the dialog was
  // deleted.
  QPointer<DuiFrameWindow> dialog = build("<dialog width=\"10\" height=\"10\"/>", parent.get()).release();
  ASSERT_NE(qobject_cast<DuiDialog*>(dialog.data()), nullptr);
  EXPECT_TRUE(dialog->isWindow());
  parent.reset();
  // Destroying the parent deleted the dialog with it.
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DuiXmlUITest, ColumnLayoutPlacesChildrenInOrder) {
  auto window = build(
      "<window width=\"50\" height=\"50\" layout=\"VBox\">"
      "  <DuiLabelWidget name=\"a\" height=\"10\"/><DuiLabelWidget name=\"b\" height=\"15\"/>"
      "</window>");
  ASSERT_NE(window, nullptr);
  auto* b = window->rootWidget()->findChild<DuiLabelWidget*>(QStringLiteral("b"));
  ASSERT_NE(b, nullptr);
  // Label a is 10 high, so b starts at y 10 in the column.
  EXPECT_EQ(b->pos(), QPointF(0, 10));
}

TEST_F(DuiXmlUITest, WidgetDocumentBuildsIntoTheGivenWidget) {
  resources.add(QStringLiteral("*1/panel.xml"),
                "<widget layout=\"HBox\"><DuiWidget name=\"w\"><DuiImageWidget name=\"inner\"/></DuiWidget></widget>");
  DuiWidget host;
  // A <widget> root applies its own attributes, here the HBox layout, to host itself, and its
  // children go under host.
  ASSERT_TRUE(DuiXmlUI::createFromFile(QStringLiteral("*1/panel.xml"), &host));
  EXPECT_EQ(host.layoutType(), DuiWidget::HBox);
  auto* inner = host.findChild<DuiImageWidget*>(QStringLiteral("inner"));
  ASSERT_NE(inner, nullptr);
  // inner is a grandchild of host, through the widget named "w".
  EXPECT_EQ(inner->parentItem()->parentItem(), &host);
  // With a null host the document builds nothing.
  EXPECT_FALSE(DuiXmlUI::createFromFile(QStringLiteral("*1/panel.xml"), static_cast<DuiWidget*>(nullptr)));
}

TEST_F(DuiXmlUITest, ReplacingChildrenKeepsTheOldOnesUnlessTheDocumentBuilds) {
  resources.add(QStringLiteral("*1/panel.xml"), "<widget><DuiLabelWidget name=\"fresh\"/></widget>");
  resources.add(QStringLiteral("*1/bad.xml"), "<widget><NoSuchWidget/></widget>");
  DuiWidget host;
  QPointer<DuiWidget> old1 = new DuiWidget(&host);
  QPointer<DuiWidget> old2 = new DuiWidget(&host);
  // A missing document and one naming an unknown type both leave host's two children in place.
  for (const char* refused : {"*1/absent.xml", "*1/bad.xml"}) {
    EXPECT_FALSE(DuiXmlUI::replaceChildren(QString::fromLatin1(refused), &host)) << refused;
    EXPECT_EQ(host.childItems().size(), 2) << refused;
  }
  EXPECT_TRUE(old1 && old2);
  // The good document deletes both old children and leaves only the new label.
  ASSERT_TRUE(DuiXmlUI::replaceChildren(QStringLiteral("*1/panel.xml"), &host));
  EXPECT_TRUE(old1.isNull());
  EXPECT_TRUE(old2.isNull());
  ASSERT_EQ(host.childItems().size(), 1);
  EXPECT_NE(host.findChild<DuiLabelWidget*>(QStringLiteral("fresh")), nullptr);
}

struct RefusedCase {
  const char* xml;
  const char* logged;
};

TEST_F(DuiXmlUITest, AnythingWrongBuildsNothing) {
  // Each case pairs a bad document with the text its single log line must contain: XML that does
  // not parse, an unknown type, bad attribute values at any depth, an unknown attribute, and roots
  // other than <window> or <dialog> for a window build.
  const RefusedCase cases[] = {
      {"<window><DuiWidget>", "cannot load widget xml"},
      {"<window><NoSuchWidget/></window>", "unknown widget type <NoSuchWidget>"},
      {"<window><DuiWidget><DuiWidget x=\"1px\"/></DuiWidget></window>", "bad attribute x=\"1px\""},
      {"<window><DuiWidget layout=\"Grid\"/></window>", "bad attribute layout"},
      {"<window visible=\"yes\"/>", "bad attribute visible"},
      {"<window><DuiWidget colour=\"red\"/></window>", "bad attribute colour"},
      {"<widget/>", "has the root <widget>"},
      {"<panel/>", "has the root <panel>"},
  };
  for (const RefusedCase& c : cases) {
    lines.clear();
    const int before = QApplication::allWidgets().size();
    EXPECT_EQ(build(c.xml), nullptr) << c.xml;
    // The same count of widgets before and after shows that nothing half-built is left behind.
    EXPECT_EQ(QApplication::allWidgets().size(), before) << c.xml;
    ASSERT_EQ(lines.size(), 1u) << c.xml;
    EXPECT_TRUE(lines[0].contains(QString::fromLatin1(c.logged))) << lines[0].toStdString();
  }
  EXPECT_EQ(DuiXmlUI::createFromFile(QStringLiteral("*1/absent.xml"), static_cast<QWidget*>(nullptr)), nullptr);
  resources.add(QStringLiteral("*1/panel.xml"), "<widget name=\"x\"/>");
  DuiWidget host;
  // This <widget> document, with a name on its root, does not build into host.
  EXPECT_FALSE(DuiXmlUI::createFromFile(QStringLiteral("*1/panel.xml"), &host));
}

}  // namespace
