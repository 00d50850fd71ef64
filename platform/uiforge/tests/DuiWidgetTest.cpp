/*
 * Checks DuiWidget layouts, buttons, the progress fraction, image loading by resource name and the
 * type register that makes widgets by class name. VBox and HBox place children in the order they
 * were made and move them again when one grows or is deleted, while Anchor keeps positions as set.
 * Buttons are driven by scene mouse events sent directly to a QGraphicsScene. A registration lasts
 * as long as its DuiTypeRegister object, and a name registered twice keeps its first factory until
 * that registration is destroyed.
 */
#include "ksbase/KsLog.h"
#include "support/UiTestSupport.h"
#include "uiforge/DuiCheckBox.h"
#include "uiforge/DuiImageWidget.h"
#include "uiforge/DuiLabelWidget.h"
#include "uiforge/DuiProgressBar.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/DuiRadioButton.h"
#include "uiforge/DuiTypeRegister.h"
#include "uiforge/DuiWidget.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace uiforge_test;

namespace {

class DuiWidgetTest : public ::testing::Test {
 protected:

  // The child's parent item owns it, so it is deleted with the parent.
  static DuiWidget* childOf(DuiWidget* parent, qreal width, qreal height) {
    auto* child = new DuiWidget(parent);
    child->resize(width, height);
    return child;
  }

  // Presses and releases the left button at a point of the item.
  static void click(QGraphicsScene& scene, QGraphicsItem* item, QPointF at) {
    // A press and then a release at the same point; the release reports no buttons held, as a real
    // release does.
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
      QGraphicsSceneMouseEvent event(type);
      event.setButton(Qt::LeftButton);
      event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
      // Both the scene position and the item position are set, because the scene delivers the
      // event by the scene position and the item reads its own.
      event.setScenePos(item->mapToScene(at));
      event.setPos(at);
      QCoreApplication::sendEvent(&scene, &event);
    }
  }
};

TEST_F(DuiWidgetTest, ColumnsAndRowsTakeChildrenInTheOrderTheyWereMade) {
  for (DuiWidget::LayoutType type : {DuiWidget::VBox, DuiWidget::HBox}) {
    DuiWidget panel;
    // Made before setLayout, yet still placed first, so choosing a layout also takes the children
    // already there.
    DuiWidget* before = childOf(&panel, 30, 10);  // made before the layout is chosen
    panel.setLayout(type);
    DuiWidget* after = childOf(&panel, 20, 10);
    DuiWidget* last = childOf(&panel, 5, 5);
    EXPECT_EQ(panel.layoutType(), type);
    EXPECT_EQ(before->pos(), QPointF(0, 0));
    // VBox puts after below before's height of 10; HBox puts it beside before's width of 30.
    EXPECT_EQ(after->pos(), type == DuiWidget::VBox ? QPointF(0, 10) : QPointF(30, 0));
    before->resize(40, 20);  // a child that grows pushes the ones after it
    // Worked: VBox gives 20 + 10 = 30 for last's y; HBox gives 40 + 20 = 60 for its x.
    EXPECT_EQ(last->pos(), type == DuiWidget::VBox ? QPointF(0, 30) : QPointF(60, 0));
  }
}

TEST_F(DuiWidgetTest, AnchorLeavesChildrenWhereTheyArePlacedAndDyingChildrenLeaveTheLayout) {
  DuiWidget panel;
  panel.setLayout(DuiWidget::VBox);
  QPointer<DuiWidget> gone = childOf(&panel, 10, 10);
  DuiWidget* kept = childOf(&panel, 10, 10);
  EXPECT_EQ(kept->pos(), QPointF(0, 10));
  delete gone.data();
  // Deleting the first child moves the remaining one up from y 10 to 0.
  EXPECT_EQ(kept->pos(), QPointF(0, 0));
  panel.setLayout(DuiWidget::Anchor);
  kept->setPos(7, 8);
  EXPECT_EQ(kept->pos(), QPointF(7, 8));
  EXPECT_EQ(DuiWidget::layoutTypeOf(QStringLiteral("HBox")), DuiWidget::HBox);
  // A name that is no layout type maps to NoLayout.
  EXPECT_EQ(DuiWidget::layoutTypeOf(QStringLiteral("Grid")), DuiWidget::NoLayout);
}

TEST_F(DuiWidgetTest, ButtonsEmitClickedAndCheckableOnesToggle) {
  QGraphicsScene scene;
  auto* panel = new DuiWidget;
  scene.addItem(panel);
  auto* button = new DuiPushButton(panel);
  auto* box = new DuiCheckBox(panel);
  auto* radioA = new DuiRadioButton(panel);
  auto* radioB = new DuiRadioButton(panel);
  int x = 0;
  // Each widget gets a 20-wide slot, 30 apart, leaving a 10-pixel gap after each.
  for (DuiWidget* w : std::initializer_list<DuiWidget*> {button, box, radioA, radioB}) {
    w->setGeometry(x, 0, 20, 20);
    x += 30;
  }
  EXPECT_EQ(button->frameType(), 6);
  int clicks = 0;
  QObject::connect(button, &DuiPushButton::clicked, [&clicks] { ++clicks; });
  click(scene, button, QPointF(5, 5));
  // Both events fall at x 25, in the gap between the button and the check box, so clicked is not
  // emitted a second time.
  click(scene, button, QPointF(25, 5));  // released outside
  EXPECT_EQ(clicks, 1);
  click(scene, box, QPointF(5, 5));
  EXPECT_TRUE(box->isChecked());
  click(scene, box, QPointF(5, 5));
  EXPECT_FALSE(box->isChecked());
  click(scene, radioA, QPointF(5, 5));
  click(scene, radioB, QPointF(5, 5));
  click(scene, radioB, QPointF(5, 5));
  // Checking radioB unchecked radioA, its sibling under the same panel, and clicking radioB again
  // left it checked rather than toggling it.
  EXPECT_FALSE(radioA->isChecked());
  EXPECT_TRUE(radioB->isChecked());
}

TEST_F(DuiWidgetTest, ProgressFractionStaysWithinTheRange) {
  DuiProgressBar bar;
  bar.setValue(25);
  // With the range left as made, 25 gives 0.25, and 250 is held at 1.
  EXPECT_DOUBLE_EQ(bar.fraction(), 0.25);
  bar.setValue(250);
  EXPECT_DOUBLE_EQ(bar.fraction(), 1.0);
  bar.setMinimum(10);
  bar.setMaximum(10);
  // An empty range from 10 to 10 gives a fraction of 0.
  EXPECT_DOUBLE_EQ(bar.fraction(), 0.0);
}

TEST_F(DuiWidgetTest, ImageComesFromTheResourceLoaderByName) {
  MemoryResourceHandler resources;
  resources.add(QStringLiteral("*1/red.png"), pngOf(Qt::red));
  DuiImageWidget image;
  image.setImage(QStringLiteral("*1/red.png"));
  EXPECT_EQ(image.pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
  image.setImage(QStringLiteral("*1/none.png"));
  // A name with no resource gives a null pixmap, yet image() still returns the name that was set.
  EXPECT_TRUE(image.pixmap().isNull());
  EXPECT_EQ(image.image(), QStringLiteral("*1/none.png"));
}

TEST_F(DuiWidgetTest, TypesAreMadeByTheirRegisteredNames) {
  const char* names[] = {"DuiWidget", "DuiPushButton", "DuiLabelWidget", "DuiCheckBox", "DuiComboBox", "DuiImageWidget",
                         "DuiLineEdit", "DuiProgressBar", "DuiRadioButton", "DuiWebImageWidget", "DuiScrollWidget",
                         "DuiFrameItem", "DuiFrameItemEx", "DuiAnimationWidget", "DuiSeparateLine", "DuiHtmlLabelWidget"};
  DuiWidget parent;
  for (const char* name : names) {
    // Each widget is made as exactly the named class and parented to the given item; the
    // unique_ptr deletes it before the next name.
    std::unique_ptr<DuiWidget> made(DuiTypeRegister::create(QString::fromLatin1(name), &parent));
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->metaObject()->className(), name);
    EXPECT_EQ(made->parentItem(), &parent);
  }
  EXPECT_EQ(DuiTypeRegister::create(QStringLiteral("QWidget"), nullptr), nullptr);
  {
    // The name stays registered only while this object lives.
    DuiTypeRegister temporary("TestOnlyType", [](QGraphicsItem* p) -> DuiWidget* { return new DuiWidget(p); });
    EXPECT_TRUE(DuiTypeRegister::isRegistered(QStringLiteral("TestOnlyType")));
  }
  EXPECT_FALSE(DuiTypeRegister::isRegistered(QStringLiteral("TestOnlyType")));
}

// The same class linked into two binaries of one process registers its name twice.
TEST_F(DuiWidgetTest, TypeRegisteredTwiceKeepsItsFirstFactoryUntilThatOneGoes) {
  std::vector<QString> logged;
  // Captures log text so that the warning about the duplicate name can be checked.
  ksbase::setLogSink([&](const ksbase::KsLogRecord& record) { logged.push_back(record.text); });
  auto first = std::make_unique<DuiTypeRegister>("TestTwiceType", [](QGraphicsItem* p) -> DuiWidget* { return new DuiLabelWidget(p); });
  {
    DuiTypeRegister second("TestTwiceType", [](QGraphicsItem* p) -> DuiWidget* { return new DuiImageWidget(p); });
    ASSERT_EQ(logged.size(), 1u);
    // The second registration logs one line and does not take the name from the first.
    EXPECT_TRUE(logged[0].contains(QStringLiteral("TestTwiceType registered twice"))) << logged[0].toStdString();
    std::unique_ptr<DuiWidget> made(DuiTypeRegister::create(QStringLiteral("TestTwiceType"), nullptr));
    EXPECT_NE(qobject_cast<DuiLabelWidget*>(made.get()), nullptr);
    // Destroying the first registration hands the name to the second, whose factory makes image
    // widgets.
    first.reset();
    made.reset(DuiTypeRegister::create(QStringLiteral("TestTwiceType"), nullptr));
    EXPECT_NE(qobject_cast<DuiImageWidget*>(made.get()), nullptr);
  }
  EXPECT_FALSE(DuiTypeRegister::isRegistered(QStringLiteral("TestTwiceType")));
  // Drops the sink before logged goes out of scope, since the lambda refers to it.
  ksbase::setLogSink(nullptr);
}

}  // namespace
