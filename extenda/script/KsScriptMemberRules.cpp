/*
 * Answers, for a method a script reaches, the rule the table of rows gives it. The rows live in
 * one static array. table() folds them once into a hash per class name, keyed by method signature.
 * ruleOf first walks from the object's meta-object up to the class that declares the method, so an
 * inherited method is judged by its declaring class's rows. A class missing from the table gets
 * the host's rule, while a listed class whose only row has no signature is known yet gives none of
 * its methods a rule. rowsOf reads the array directly, in its order, for the tests.
 */
#include "script/KsScriptMemberRules.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>

namespace {

using KsScriptMemberRules::Call;
using KsScriptMemberRules::MethodRule;
using KsScriptMemberRules::Pass;

// One entry of kRows. Rows sharing a className fill one class's hash in table(). A row with a null
// signature adds no method but still makes its class known to isKnown, so a method that class
// declares gets no rule from ruleOf.
struct Row {
  const char* className;
  const char* signature;  // null: the class has no method that a script reaches
  // Unused when signature is null; those rows write {} here.
  MethodRule rule;
};

// A rule for a method that takes no object. The passes array is value-initialised, so all four
// positions are Pass::Value, the first enumerator, and a refusal throws rather than answering
// false.
constexpr MethodRule rule(Call call) { return MethodRule {call, {}, false}; }

// Positions are argument positions; only the first two are set and the third and fourth stay
// Pass::Value. Example: compress(KsBinaryStream*,KsBinaryStream*,int) uses taking(Call::Api,
// Pass::Read, Pass::Change, true), so its first stream is read, its second is filled, and a
// refused call answers false instead of throwing. In createWidget(QString,QObject*) the text at
// position 0 is Pass::Value and the object at position 1 is BuildInto.
constexpr MethodRule taking(Call call, Pass first, Pass second = Pass::Value, bool answersFalse = false) {
  return MethodRule {call, {first, second, Pass::Value, Pass::Value}, answersFalse};
}

// Shorthands for the rules most rows use; each passes no object and throws on refusal. kNever
// still gives its methods a row, so they are told apart from methods that have none.
constexpr MethodRule kRead = rule(Call::Read);
constexpr MethodRule kApi = rule(Call::Api);
constexpr MethodRule kChange = rule(Call::Change);
constexpr MethodRule kEmit = rule(Call::Emit);
constexpr MethodRule kNever = rule(Call::Never);

// clang-format off
const Row kRows[] = {
    // The signals QObject and QtScript keep their books by: a forged destroyed makes QtScript drop
    // an object that lives on (it crashed the host).
    {"QObject", "destroyed(QObject*)", kNever},
    {"QObject", "destroyed()", kNever},
    {"QObject", "objectNameChanged(QString)", kEmit},
    {"QObject", "deleteLater()", rule(Call::Delete)},

    // Reached on the add-on's windows only.
    {"QWidget", "windowTitleChanged(QString)", kEmit},
    {"QWidget", "windowIconChanged(QIcon)", kEmit},
    {"QWidget", "windowIconTextChanged(QString)", kEmit},
    {"QWidget", "customContextMenuRequested(QPoint)", kEmit},
    {"QWidget", "setEnabled(bool)", kChange},
    {"QWidget", "setDisabled(bool)", kChange},
    {"QWidget", "setWindowModified(bool)", kChange},
    {"QWidget", "setWindowTitle(QString)", kChange},
    {"QWidget", "setStyleSheet(QString)", kChange},
    {"QWidget", "setFocus()", kChange},
    {"QWidget", "update()", kChange},
    {"QWidget", "repaint()", kChange},
    {"QWidget", "setVisible(bool)", kChange},
    {"QWidget", "setHidden(bool)", kChange},
    {"QWidget", "show()", kChange},
    {"QWidget", "hide()", kChange},
    {"QWidget", "showMinimized()", kChange},
    {"QWidget", "showMaximized()", kChange},
    {"QWidget", "showFullScreen()", kChange},
    {"QWidget", "showNormal()", kChange},
    {"QWidget", "close()", kChange},
    {"QWidget", "raise()", kChange},
    {"QWidget", "lower()", kChange},
    {"QWidget", "updateMicroFocus()", kChange},
    // Lays a window out that was never shown.
    {"QWidget", "grab(QRect)", kChange},
    {"QWidget", "grab()", kChange},
    {"QFrame", nullptr, {}},
    {"QAbstractScrollArea", nullptr, {}},
    {"QGraphicsView", "rubberBandChanged(QRect,QPointF,QPointF)", kEmit},
    {"QGraphicsView", "updateScene(QList<QRectF>)", kChange},
    {"QGraphicsView", "invalidateScene(QRectF,QGraphicsScene::SceneLayers)", kChange},
    {"QGraphicsView", "invalidateScene(QRectF)", kChange},
    {"QGraphicsView", "invalidateScene()", kChange},
    {"QGraphicsView", "updateSceneRect(QRectF)", kChange},
    // Makes any widget the view's viewport: Qt calls it, nobody else.
    {"QGraphicsView", "setupViewport(QWidget*)", kNever},

    {"QGraphicsObject", "parentChanged()", kEmit},
    {"QGraphicsObject", "opacityChanged()", kEmit},
    {"QGraphicsObject", "visibleChanged()", kEmit},
    {"QGraphicsObject", "enabledChanged()", kEmit},
    {"QGraphicsObject", "xChanged()", kEmit},
    {"QGraphicsObject", "yChanged()", kEmit},
    {"QGraphicsObject", "zChanged()", kEmit},
    {"QGraphicsObject", "rotationChanged()", kEmit},
    {"QGraphicsObject", "scaleChanged()", kEmit},
    {"QGraphicsObject", "childrenChanged()", kEmit},
    {"QGraphicsObject", "widthChanged()", kEmit},
    {"QGraphicsObject", "heightChanged()", kEmit},
    {"QGraphicsObject", "updateMicroFocus()", kChange},
    {"QGraphicsWidget", "geometryChanged()", kEmit},
    {"QGraphicsWidget", "layoutChanged()", kEmit},
    {"QGraphicsWidget", "close()", kChange},

    // A widget's "effect": the host's widgets may carry one.
    {"QGraphicsEffect", "enabledChanged(bool)", kEmit},
    {"QGraphicsEffect", "setEnabled(bool)", kChange},
    {"QGraphicsEffect", "update()", kChange},
    {"QGraphicsOpacityEffect", "opacityChanged(double)", kEmit},
    {"QGraphicsOpacityEffect", "opacityMaskChanged(QBrush)", kEmit},
    {"QGraphicsOpacityEffect", "setOpacity(double)", kChange},
    {"QGraphicsOpacityEffect", "setOpacityMask(QBrush)", kChange},
    {"QGraphicsBlurEffect", "blurRadiusChanged(double)", kEmit},
    {"QGraphicsBlurEffect", "blurHintsChanged(BlurHints)", kEmit},
    {"QGraphicsBlurEffect", "setBlurRadius(double)", kChange},
    {"QGraphicsBlurEffect", "setBlurHints(BlurHints)", kChange},
    {"QGraphicsColorizeEffect", "colorChanged(QColor)", kEmit},
    {"QGraphicsColorizeEffect", "strengthChanged(double)", kEmit},
    {"QGraphicsColorizeEffect", "setColor(QColor)", kChange},
    {"QGraphicsColorizeEffect", "setStrength(double)", kChange},
    {"QGraphicsDropShadowEffect", "offsetChanged(QPointF)", kEmit},
    {"QGraphicsDropShadowEffect", "blurRadiusChanged(double)", kEmit},
    {"QGraphicsDropShadowEffect", "colorChanged(QColor)", kEmit},
    {"QGraphicsDropShadowEffect", "setOffset(QPointF)", kChange},
    {"QGraphicsDropShadowEffect", "setOffset(double,double)", kChange},
    {"QGraphicsDropShadowEffect", "setOffset(double)", kChange},
    {"QGraphicsDropShadowEffect", "setXOffset(double)", kChange},
    {"QGraphicsDropShadowEffect", "setYOffset(double)", kChange},
    {"QGraphicsDropShadowEffect", "setBlurRadius(double)", kChange},
    {"QGraphicsDropShadowEffect", "setColor(QColor)", kChange},

    // The widget library.
    {"DuiWidget", nullptr, {}},
    {"DuiLabelWidget", nullptr, {}},
    {"DuiPushButton", "clicked()", kEmit},
    {"DuiCheckBox", nullptr, {}},
    {"DuiRadioButton", nullptr, {}},
    {"DuiComboBox", nullptr, {}},
    {"DuiLineEdit", nullptr, {}},
    {"DuiHtmlLabelWidget", nullptr, {}},
    {"DuiImageWidget", nullptr, {}},
    {"DuiWebImageWidget", nullptr, {}},
    {"DuiAnimationWidget", nullptr, {}},
    {"DuiFrameItem", nullptr, {}},
    {"DuiFrameItemEx", nullptr, {}},
    {"DuiScrollWidget", nullptr, {}},
    {"DuiSeparateLine", nullptr, {}},
    {"DuiProgressBar", nullptr, {}},
    {"DuiFrameWindow", "sysCommandRequested(DuiSysCommandRequest*)", kEmit},
    {"DuiFrameWindow", "rootWidget()", kRead},
    {"DuiDialog", nullptr, {}},
    // Belongs to the window that asks.
    {"DuiSysCommandRequest", "accept()", kChange},
    {"DuiSysCommandRequest", "ignore()", kChange},
    // Reading moves only the reading position of the stream read: a stream the add-on does not own
    // reaches it as a copy of its own (KsScriptWrap).
    {"KsBinaryStream", "writeInt32(int)", kChange},
    {"KsBinaryStream", "writeUInt32(uint)", kChange},
    {"KsBinaryStream", "writeString(QString)", kChange},
    {"KsBinaryStream", "writeRaw(QString)", kChange},
    {"KsBinaryStream", "readInt32()", kRead},
    {"KsBinaryStream", "readUInt32()", kRead},
    {"KsBinaryStream", "readString()", kRead},
    {"KsBinaryStream", "readRaw()", kRead},
    {"KsBinaryStream", "size()", kRead},
    {"KsBinaryStream", "atEnd()", kRead},
    {"KsBinaryStream32", nullptr, {}},
    {"VeyoExternalWidget", "globalGeometryChanged(int,int,int,int)", kEmit},
    {"VeyoExternalWidget", "getPos()", kRead},

    // The framework's script objects.
    {"KsSysObjectProxy", "visibleChanged(bool)", kEmit},
    {"KsSysObjectProxy", "selectedTabChanged(int)", rule(Call::ScriptSignal)},
    {"KsSysObjectProxy", "messageArrived(KsBinaryStream*)", kEmit},
    {"KsSysObjectProxy", "getObject(QString)", kApi},
    {"KsSysObjectProxy", "createWindow(QString)", kApi},
    {"KsSysObjectProxy", "createWindowEx(QString)", kApi},
    {"KsSysObjectProxy", "createWindowWithoutParent(QString)", kApi},
    {"KsSysObjectProxy", "createDialog(QString)", kApi},
    {"KsSysObjectProxy", "createWidget(QString,QString)", kApi},
    {"KsSysObjectProxy", "createWidget(QString,QObject*)", taking(Call::Api, Pass::Value, Pass::BuildInto, true)},
    {"KsSysObjectProxy", "startTimer(int,QScriptValue)", kApi},
    {"KsSysObjectProxy", "stopTimer()", kApi},
    {"KsSysObjectProxy", "messageBox(QString,QString,QString)", kApi},
    {"KsSysObjectProxy", "launchApplication(QString,QString,QString,int)", kApi},
    {"KsSysObjectProxy", "launchApplication(QString,QString,QString)", kApi},
    {"KsSysObjectProxy", "launchApplication(QString,QString)", kApi},
    {"KsSysObjectProxy", "openUrl(QString)", kApi},
    {"KsSysObjectProxy", "textLength(QFont,QString)", kApi},
    {"KsSysObjectProxy", "addonPathHeader()", kApi},
    {"KsSysObjectProxy", "isDebugging()", kApi},
    {"KsSysObjectProxy", "addonPath()", kApi},
    {"KsSysObjectProxy", "addonId()", kApi},
    {"KsSysObjectProxy", "currentUserPath()", kApi},
    {"KsSysObjectProxy", "collectGarbage()", kApi},
    {"KsSysObjectProxy", "setTimeout()", kApi},
    {"KsSysObjectProxy", "clearTimeout(int)", kApi},
    {"KsSysObjectProxy", "setInterval()", kApi},
    {"KsSysObjectProxy", "clearInterval(int)", kApi},
    {"KsSysObjectProxy", "productInfo(QString)", kApi},
    {"KsSysObjectProxy", "sdkVersion()", kApi},
    {"KsSysObjectProxy", "setPlatformVersion(int)", kApi},
    {"KsSysObjectProxy", "setTemplate(bool)", kApi},
    {"KsSysObjectProxy", "isTemplate()", kApi},
    {"KsSysObjectProxy", "send(KsBinaryStream*)", taking(Call::Api, Pass::Read)},
    {"KsLoggerScriptObjectProxy", "log(QString)", kApi},
    {"KsLoggerScriptObjectProxy", "permanentLog(QString,QString)", kApi},
    {"KsUtilityScriptObjectProxy", "toScreenCoordinate(DuiWidget*,QVariant)", taking(Call::Api, Pass::Read)},
    {"KsUtilityScriptObjectProxy", "toWidgetCoordinate(DuiWidget*,QVariant)", taking(Call::Api, Pass::Read)},
    {"KsUtilityScriptObjectProxy", "cursorPos()", kApi},
    {"KsUtilityScriptObjectProxy", "compress(KsBinaryStream*,KsBinaryStream*,int)",
     taking(Call::Api, Pass::Read, Pass::Change, true)},
    {"KsUtilityScriptObjectProxy", "unCompress(KsBinaryStream*,KsBinaryStream*,int)",
     taking(Call::Api, Pass::Read, Pass::Change, true)},
    {"KsUtilityScriptObjectProxy", "isFileExists(QString,bool)", kApi},
    {"KsUtilityScriptObjectProxy", "setWindowTopmost(QObject*,bool)", taking(Call::Api, Pass::Change)},
    {"DuiTooltipAdapter", "attatchWidget(DuiWidget*)", taking(Call::Api, Pass::Read)},
    {"DuiTooltipAdapter", "showToolTip(QString)", kApi},
    {"DuiTooltipAdapter", "hideToolTip()", kApi},
    {"KsIoScriptObjectProxy", "read(int)", kRead},
    {"KsIoScriptObjectProxy", "read()", kRead},
    {"KsIoScriptObjectProxy", "readLine(int)", kRead},
    {"KsIoScriptObjectProxy", "readLine()", kRead},
    {"KsIoScriptObjectProxy", "readBinary(KsBinaryStream*,int)", taking(Call::Read, Pass::Change, Pass::Value, true)},
    {"KsIoScriptObjectProxy", "readBinary(KsBinaryStream*)", taking(Call::Read, Pass::Change, Pass::Value, true)},
    {"KsIoScriptObjectProxy", "write(QString)", kChange},
    {"KsIoScriptObjectProxy", "writeBinary(KsBinaryStream*)", taking(Call::Change, Pass::Read)},
    {"KsIoScriptObjectProxy", "tell()", kRead},
    {"KsIoScriptObjectProxy", "seek(int,int)", kChange},
    {"KsIoScriptObjectProxy", "size()", kRead},
    {"KsIoScriptObjectProxy", "close()", kChange},
    {"KsIoScriptObjectProxy", "flush()", kChange},
    {"KsIoScriptObjectProxy", "createdTime()", kRead},
    {"KsIoScriptObjectProxy", "lastModified()", kRead},
    {"KsIoScriptObjectProxy", "lastRead()", kRead},
    {"KsIoScriptObjectProxy", "fileName()", kRead},
    {"KsHttpScriptObjectProxy", "completed(bool)", kEmit},
    {"KsHttpScriptObjectProxy", "dataAvailable(qlonglong)", kEmit},
    {"KsHttpScriptObjectProxy", "downloadFile(QString)", kChange},
    {"KsHttpScriptObjectProxy", "get(QString)", kChange},
    {"KsHttpScriptObjectProxy", "fileName()", kRead},
    {"KsHttpScriptObjectProxy", "getData(KsBinaryStream*)", taking(Call::Read, Pass::Change)},
    {"KsHttpScriptObjectProxy", "setMakeCache(bool)", kChange},
    {"KsHttpScriptObjectProxy", "setCachePolicy(bool)", kChange},
    {"KsUpdaterScriptObjectProxy", "completed(bool)", kEmit},
    {"KsUpdaterScriptObjectProxy", "downloadFile(QString,QString)", kChange},
    {"KsUpdaterScriptObjectProxy", "downloadFileWithVerifyMD5(QString,QString,QString)", kChange},
    {"KsUpdaterScriptObjectProxy", "download7ZWithUnpack(QString,QString,QString)", kChange},
    {"KsUpdaterScriptObjectProxy", "downloadAddon(QString,QString,QString)", kChange},
    {"KsUpdaterScriptObjectProxy", "queryStatus()", kRead},
    {"KsSingleShotTimerProxy", "timeout()", kEmit},
    {"KsSingleShotTimerProxy", "start()", kChange},
    {"KsSingleShotTimerProxy", "stop()", kChange},
    {"KsScriptObjectProxy", nullptr, {}},
    {"KsAddonLevelScriptObjectProxy", nullptr, {}},
    {"KsAuthenticationProxy", "isBuildInProxy()", kApi},
    {"KsAuthenticationProxy", "cookie()", kApi},
    {"KsAuthenticationProxy", "cookieEx()", kApi},
    {"KsAuthenticationProxy", "password()", kApi},
    {"KsAuthenticationProxy", "passport()", kApi},
    {"KsAuthenticationProxy", "account()", kApi},
    {"KsAuthenticationProxy", "isEmailLogin()", kApi},
    {"KsAuthenticationProxy", "isDXnet()", kApi},
    {"KsAuthenticationProxy", "getMyUid()", kApi},
    {"KsAuthenticationProxy", "getWANIp()", kApi},
    {"KsWebSocketProxy", "connected()", kEmit},
    {"KsWebSocketProxy", "errored(QString)", kEmit},
    {"KsWebSocketProxy", "disconnected()", kEmit},
    {"KsWebSocketProxy", "peerQuited()", kEmit},
    {"KsWebSocketProxy", "messageArrived(KsBinaryStream*)", kEmit},
    {"KsWebSocketProxy", "peerQuitedEx(int)", kEmit},
    {"KsWebSocketProxy", "init()", kApi},
    {"KsWebSocketProxy", "uninit()", kApi},
    {"KsWebSocketProxy", "connect()", kApi},
    {"KsWebSocketProxy", "close()", kApi},
    {"KsWebSocketProxy", "send(KsBinaryStream*)", taking(Call::Api, Pass::Read)},

    // The value prototypes: properties only.
    {"QPointPrototype", nullptr, {}},
    {"QPointFPrototype", nullptr, {}},
    {"QSizePrototype", nullptr, {}},
    {"QSizeFPrototype", nullptr, {}},
    {"QRectPrototype", nullptr, {}},
    {"QRectFPrototype", nullptr, {}},
    {"QColorPrototype", nullptr, {}},
    {"QFontPrototype", nullptr, {}},
};
// clang-format on

using ClassRows = QHash<QByteArray, MethodRule>;

// Built on first use as a function-local static, whose initialisation C++ runs only once. The
// table is never changed afterwards, so pointers into its values stay valid for the life of the
// process.
const QHash<QByteArray, ClassRows>& table() {
  static const QHash<QByteArray, ClassRows> rows = [] {
    QHash<QByteArray, ClassRows> made;
    for (const Row& row : kRows) {
      // The class's entry is created by operator[] before the signature is checked, which is how a
      // signature-less row makes its class known. If one class had two rows with the same
      // signature, insert would keep the later rule.
      ClassRows& ofClass = made[QByteArray(row.className)];
      if (row.signature != nullptr) ofClass.insert(QByteArray(row.signature), row.rule);
    }
    return made;
  }();
  return rows;
}

// Rules for methods of classes absent from the table. They have static storage like the table's
// values, so ruleOf can return pointers to them.
const MethodRule kHostMethod = rule(Call::Api);
const MethodRule kHostSignal = rule(Call::Emit);

}  // namespace

namespace KsScriptMemberRules {

// Method indexes run across the whole class chain, and a class's own methods start at its
// methodOffset(). Climbing superclasses until the index is no longer below the offset lands on the
// declaring class. Example: deleteLater() on a DuiPushButton lies below every subclass's offset,
// so the walk ends at QObject, whose offset is 0. A null meta-object answers null, and so does a
// negative index, which climbs past QObject.
const QMetaObject* declaringClass(const QMetaObject* meta, int methodIndex) {
  while (meta != nullptr && methodIndex < meta->methodOffset()) meta = meta->superClass();
  return meta;
}

// Matches the class's own name only: a host class derived from a listed class is unknown here
// unless it has rows of its own.
bool isKnown(const QMetaObject* meta) { return meta != nullptr && table().contains(QByteArray(meta->className())); }

// Looks up by the declaring class, not the object's class. Worked cases: deleteLater() called on a
// DuiPushButton resolves to QObject, whose row gives rule(Call::Delete). A method declared by
// DuiFrameItem, a class listed with a null signature, finds the class but no row and answers null.
// A method declared by a host class not in kRows gets kHostSignal or kHostMethod.
const MethodRule* ruleOf(const QMetaObject* meta, int methodIndex) {
  const QMetaObject* declaring = declaringClass(meta, methodIndex);
  // A null meta-object or a negative index has no declaring class and so no rule.
  if (declaring == nullptr) return nullptr;
  const auto ofClass = table().constFind(QByteArray(declaring->className()));
  if (ofClass == table().constEnd()) {
    // A signal is the host's to emit, even on what it offers.
    return meta->method(methodIndex).methodType() == QMetaMethod::Signal ? &kHostSignal : &kHostMethod;
  }
  // Keyed by methodSignature(), Qt's normalised text without parameter names, the same form the
  // rows are written in, for example setOffset(double,double). Overloads are separate keys, so
  // invalidateScene() and invalidateScene(QRectF) each need a row of their own.
  const auto found = ofClass->constFind(meta->method(methodIndex).methodSignature());
  // No row for the signature gives null. The returned pointer refers into the static table, so
  // callers need not copy the rule.
  return found == ofClass->constEnd() ? nullptr : &found.value();
}

// Reads kRows rather than table(), so signatures come in the array's order, which the hash does
// not keep. Rows without a signature are left out, and a class with no rows gives an empty list.
QList<QByteArray> rowsOf(const QByteArray& className) {
  QList<QByteArray> rows;
  for (const Row& row : kRows) {
    // The comparison is between texts, not between the row's C string pointer and the array.
    if (row.signature != nullptr && className == row.className) rows << QByteArray(row.signature);
  }
  return rows;
}

}  // namespace KsScriptMemberRules
