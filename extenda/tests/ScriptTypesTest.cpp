/*
 * Tests the script value types and widget constructors that initScriptTypes installs into a
 * QScriptEngine. The fixture attaches a PanelScope to the engine and installs the types. It also
 * exposes a widget placed in a scene as Parent and a ScriptRecorder as Recorder. run evaluates a
 * script and returns either its result or its uncaught exception as text. The tests check
 * constructor argument errors, property reads and writes, conversions to Qt types, how lists and
 * byte streams cross between script and native code, parenting and layout of constructed widgets,
 * what the collector frees, and a frame window's close request reaching a script handler.
 */
#include "script/KsScriptTypes.h"
#include "support/ScriptRecorder.h"
#include "support/TestSupport.h"
#include "uiforge/DuiAnimationWidget.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/KsBinaryStream32.h"

#include <QColor>
#include <QGraphicsScene>
#include <QPointer>
#include <QScriptEngine>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace extenda_test;

namespace {

// The add-on's panel is the widget its widgets are built into.
struct PanelScope : KsScriptScope {
  // Windows listed here count as the add-on's; the system command test appends its window before
  // the request is made.
  QList<QWidget*> addonWindows() const override { return windows; }
  DuiWidget* addonPanel() const override { return panel; }
  // No script interface object is offered in these tests.
  const QObject* scriptInterface() const override { return nullptr; }

  // Set in SetUp to the fixture's parent widget.
  DuiWidget* panel = nullptr;
  QList<QWidget*> windows;
};

class ScriptTypesTest : public ::testing::Test {
 protected:
  // The scope is attached before initScriptTypes runs and before any script runs. Parent is put
  // into the scene at (10, 20) first, and the animation test's expected scene position depends on
  // that.
  void SetUp() override {
    scope.panel = parent;  // Parent stands for the panel
    KsScriptWrap::setScope(&engine, &scope);
    initScriptTypes(&engine);
    scene.addItem(parent);
    parent->setPos(10, 20);
    // QtOwnership keeps the engine from deleting Parent, which the scene owns and deletes.
    engine.globalObject().setProperty(QStringLiteral("Parent"), engine.newQObject(parent, QScriptEngine::QtOwnership));
    engine.globalObject().setProperty(QStringLiteral("Recorder"), engine.newQObject(&recorder));
  }

  // The result as text, or the exception's text.
  QString run(const QString& script) {
    const QScriptValue result = engine.evaluate(script);
    if (engine.hasUncaughtException()) {
      const QString text = engine.uncaughtException().toString();
      // Clearing leaves the engine with no pending exception when the next case of a loop runs.
      engine.clearExceptions();
      return text;
    }
    return result.toString();
  }

  // Members are destroyed in reverse order: the scene deletes parent before the engine goes, and
  // the engine goes before the scope it points to.
  PanelScope scope;
  QScriptEngine engine;
  QGraphicsScene scene;
  DuiWidget* parent = new DuiWidget;  // the scene's
  ScriptRecorder recorder;
};

struct ScriptCase {
  const char* script;
  const char* expected;
};

TEST_F(ScriptTypesTest, ConstructorsAndPrototypesAnswerAsScriptsExpect) {
  // Rect's right and bottom are inclusive, left + width - 1. So Rect(1, 2, 10, 20) gives right 10
  // and bottom 21, and setting left to 5 on Rect(0, 0, 10, 10) keeps right at 9. A plain object
  // given a Point prototype reads x as 0, and still reads 0 after a write. A BinaryStream's size
  // of 10 is the four-byte int plus six bytes for 'ab'.
  const ScriptCase cases[] = {
      {"Point(1)", "SyntaxError: no enough argument for Point."},
      {"Point(1, 2, 3)", "SyntaxError: no enough argument for Point."},
      {"PointF(1)", "SyntaxError: no enough argument for Point."},
      {"var p = Point(3, 4); p.x + ',' + p.y", "3,4"},
      {"var p = new Point(3, 4); p.y = 7; p.x + ',' + p.y", "3,7"},
      {"var p = PointF(1.5, 2); p.x = 0.25; p.x", "0.25"},
      {"Size(1)", "SyntaxError: no enough argument for Size."},
      {"SizeF(1)", "SyntaxError: no enough argument for Size."},
      {"var s = Size(4, 5); s.height = 9; s.width + 'x' + s.height", "4x9"},
      {"SizeF(1.5, 2).width", "1.5"},
      {"Rect(1, 2, 3)", "SyntaxError: no enough argument for Rect."},
      {"RectF(1, 2, 3)", "SyntaxError: no enough argument for Rect."},
      {"var r = Rect(0, 0, 10, 10); r.left = 5; r.left + ',' + r.right", "5,9"},
      {"var r = Rect(1, 2, 10, 20); [r.left, r.top, r.right, r.bottom].join()", "1,2,10,21"},
      {"var r = RectF(0, 0, 10, 10); r.bottom = 4; r.top + ',' + r.bottom", "0,4"},
      {"Margins(1, 2, 3)", "SyntaxError: no enough argument for Margins."},
      {"var m = Margins(1, 2, 3, 4); [m.left, m.top, m.right, m.bottom].join()", "0,0,-1,-1"},
      {"var m = Margins(1, 2, 3, 4); m.left = 9; m.left", "0"},
      {"Color(1, 2)", "SyntaxError: no enough argument for Color."},
      {"var c = Color(1, 2, 3); c.green = 200; [c.red, c.green, c.blue].join()", "1,200,3"},
      {"Font('DejaVu Sans')", "SyntaxError: no enough argument for QFont."},
      {"var f = Font('DejaVu Sans', 12); f.pointSize = 14; f.familyName + ',' + f.pointSize", "DejaVu Sans,14"},
      {"var o = {}; o.__proto__ = Point(1, 2).__proto__; o.x", "0"},
      {"var o = {}; o.__proto__ = Point(1, 2).__proto__; o.x = 5; o.x", "0"},
      {"PushButton(Parent)", "SyntaxError: should use new operator."},
      {"new PushButton()", "SyntaxError: no enough argument."},
      {"Widget()", "SyntaxError: no enough argument."},
      {"AnimationWidget(Parent, Point(1, 1))", "SyntaxError: should use new operator."},
      {"new AnimationWidget()", "SyntaxError: no enough argument."},
      {"new AnimationWidget(1, Point(1, 1))", "SyntaxError: parent is NULL."},
      {"var s = new BinaryStream(); s.writeInt32(5); s.writeString('ab'); s.size() + ':' + s.readInt32() + s.readString()", "10:5ab"},
      {"var s = new BinaryStream32(); s.readInt32() + '|' + s.readString() + '|' + s.atEnd()", "0||true"},
      {"var b = new ProgessBar(Parent); b.maximum = 10; b.value = 5; b.value + '/' + b.maximum", "5/10"},
      {"1 / 0", "Infinity"},
  };
  // Errors come back as their text, so failures and values are compared the same way, and a
  // failing case is reported with its script.
  for (const ScriptCase& c : cases) EXPECT_EQ(run(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected)) << c.script;
}

TEST_F(ScriptTypesTest, ValuesReachNativeCodeAsTheirTypes) {
  // qscriptvalue_cast turns the script values into the Qt types; Color(1, 2, 3) arrives with alpha
  // 255.
  const QColor colour = qscriptvalue_cast<QColor>(engine.evaluate(QStringLiteral("Color(1, 2, 3)")));
  EXPECT_EQ(colour, QColor(1, 2, 3, 255));
  EXPECT_EQ(qscriptvalue_cast<QRect>(engine.evaluate(QStringLiteral("Rect(1, 2, 3, 4)"))), QRect(1, 2, 3, 4));
  // Properties write the held value in place.
  EXPECT_EQ(qscriptvalue_cast<QColor>(engine.evaluate(QStringLiteral("var c = Color(1, 2, 3); c.green = 200; c"))),
            QColor(1, 200, 3));
  // Setting left to 5 moves only the top-left corner, so the rect spans (5, 0) to (9, 9).
  EXPECT_EQ(qscriptvalue_cast<QRect>(engine.evaluate(QStringLiteral("var r = Rect(0, 0, 10, 10); r.left = 5; r"))),
            QRect(QPoint(5, 0), QPoint(9, 9)));
  // A PointF converts to the nearest integer point: 1.6 rounds to 2 and 2.2 to 2.
  EXPECT_EQ(qscriptvalue_cast<QPoint>(engine.evaluate(QStringLiteral("PointF(1.6, 2.2)"))), QPoint(2, 2));
  // A value that is no point converts to a null QPoint rather than raising an error.
  EXPECT_EQ(qscriptvalue_cast<QPoint>(engine.evaluate(QStringLiteral("'not a point'"))), QPoint());
  const QFont font = qscriptvalue_cast<QFont>(engine.evaluate(QStringLiteral("Font('DejaVu Sans', 11)")));
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.pointSize(), 11);
  // A font made from a family and a size is not italic.
  EXPECT_FALSE(font.italic());
}

TEST_F(ScriptTypesTest, ListsAndByteArraysCrossTheBoundary) {
  // The script array reaches takeIds as a QList<quint32>.
  run(QStringLiteral("Recorder.takeIds([1, 2, 3])"));
  EXPECT_EQ(recorder.ids, (QList<quint32> {1, 2, 3}));
  // giveBytes hands these bytes to the script as a stream. The script reads from it, and keep
  // passes the same stream back to native code.
  recorder.bytesToGive = QByteArray::fromHex("0000000268690000002a");
  EXPECT_EQ(run(QStringLiteral("var b = Recorder.giveBytes(); Recorder.keep(b); b.readString() + b.readInt32()")),
            QStringLiteral("hi42"));
  ASSERT_EQ(recorder.kept.size(), 1);
  // Back in native code, the stream the script was given is a KsBinaryStream32 that still holds
  // exactly the given bytes.
  auto* stream = qobject_cast<KsBinaryStream32*>(recorder.kept[0].data());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->data(), recorder.bytesToGive);
  QByteArray bytes = qscriptvalue_cast<QByteArray>(engine.evaluate(QStringLiteral("var s = new BinaryStream32(); s.writeRaw('xy'); s")));
  EXPECT_EQ(bytes, QByteArray("xy"));
  bytes = qscriptvalue_cast<QByteArray>(engine.evaluate(QStringLiteral("var s = new BinaryStream(); s.writeRaw('xy'); s")));
  EXPECT_TRUE(bytes.isEmpty());  // only a BinaryStream32 carries bytes
}

TEST_F(ScriptTypesTest, WidgetConstructorsParentAndLayOutTheirWidgets) {
  // The second Widget argument picks the layout, and each constructor's parent argument becomes
  // the widget's parent item.
  run(QStringLiteral("var w = new Widget(Parent, 'HBox'); w.objectName = 'row'; var b = new PushButton(w); b.objectName = 'button';"));
  auto* row = parent->findChild<DuiWidget*>(QStringLiteral("row"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->layoutType(), DuiWidget::HBox);
  EXPECT_EQ(row->parentItem(), parent);
  auto* button = row->findChild<DuiPushButton*>(QStringLiteral("button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentItem(), row);
  EXPECT_EQ(button->frameType(), 6);
  // An animation sits at the parent's scene position plus its offset, as one of the parent's items:
  // whatever clips the parent clips it.
  run(QStringLiteral("var a = new AnimationWidget(Parent, Point(5, 5)); a.objectName = 'spinner';"));
  auto* spinner = parent->findChild<DuiAnimationWidget*>(QStringLiteral("spinner"));
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->parentItem(), parent);
  EXPECT_EQ(spinner->scene(), &scene);
  // Parent is at (10, 20) and the offset is (5, 5), so the scene position is (15, 25).
  EXPECT_EQ(spinner->scenePos(), QPointF(15, 25));
}

TEST_F(ScriptTypesTest, CollectorKeepsWidgetsWithAParentAndFreesTheOthers) {
  // This runs inside a function, so once it returns no script variable holds the objects. One
  // button has Parent as its parent, one got 1, which is no widget, and the stream is reachable
  // only through Recorder.
  run(QStringLiteral("(function() { var b = new PushButton(Parent); b.objectName = 'kept'; Recorder.keep(new PushButton(1)); "
                     "Recorder.keep(new BinaryStream()); })()"));
  ASSERT_EQ(recorder.kept.size(), 2);
  // The first kept object exists before collection, so its later null shows that the collector
  // deleted it.
  EXPECT_NE(recorder.kept[0], nullptr);
  // Collection repeats up to three times and stops once both kept entries have turned null.
  for (int i = 0; i < 3 && (recorder.kept[0] || recorder.kept[1]); ++i) engine.collectGarbage();
  EXPECT_NE(parent->findChild<DuiPushButton*>(QStringLiteral("kept")), nullptr);
  EXPECT_EQ(recorder.kept[0], nullptr);
  EXPECT_EQ(recorder.kept[1], nullptr);
  // Handed over by native code, a widget is never the engine's to delete.
  QPointer<DuiWidget> native = new DuiWidget;
  engine.globalObject().setProperty(QStringLiteral("native"), engine.toScriptValue(native.data()));
  engine.globalObject().setProperty(QStringLiteral("native"), QScriptValue());
  // After the only script reference is dropped, the collection must leave the native widget alive.
  engine.collectGarbage();
  EXPECT_FALSE(native.isNull());
  // The engine never took ownership, so the test deletes the widget itself.
  delete native.data();
}

// A frame window asks its handlers before the window system closes it; a script's handler gets the
// request and may refuse it.
TEST_F(ScriptTypesTest, SystemCommandRequestReachesAScriptHandler) {
  // Shown so that windowHandle is not null when the test closes the window.
  DuiFrameWindow window;
  window.show();
  scope.windows << &window;  // the request is the window's, and so the add-on's to answer
  engine.globalObject().setProperty(QStringLiteral("Win"), engine.newQObject(&window));
  run(QStringLiteral("Win.sysCommandRequested.connect(function(request) {\n"
                     "  Recorder.record(request.command);\n"
                     "  try { request.deleteLater(); } catch (e) { Recorder.record(e.message); }\n"
                     "  request.ignore(); })"));
  ASSERT_NE(window.windowHandle(), nullptr);
  // Closing through the window handle makes the window ask its handlers, and the script's handler
  // refuses with ignore.
  window.windowHandle()->close();
  // The handler recorded the request's command, 1, and then the message of the error deleteLater
  // threw.
  EXPECT_EQ(recorder.values, (QVariantList {1, QStringLiteral("deleteLater of DuiSysCommandRequest cannot be called: it is not the add-on's")}));
  // The refused close leaves the window visible.
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
