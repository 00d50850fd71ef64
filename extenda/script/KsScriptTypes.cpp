#include "script/KsScriptTypes.h"

#include "script/prototypes/QColorPrototype.h"
#include "script/prototypes/QFontPrototype.h"
#include "script/prototypes/QPointFPrototype.h"
#include "script/prototypes/QPointPrototype.h"
#include "script/prototypes/QRectFPrototype.h"
#include "script/prototypes/QRectPrototype.h"
#include "script/prototypes/QSizeFPrototype.h"
#include "script/prototypes/QSizePrototype.h"
#include "uiforge/DuiSysCommandRequest.h"
#include "uiforge/KsBinaryStream32.h"

#include <QList>
#include <QMargins>
#include <QScriptContext>
#include <QScriptEngine>

#include <mutex>

namespace {

void registerMetaTypesOnce() {
  // call_once is used because these names are process-wide, while initScriptTypes runs once for
  // every engine.
  static std::once_flag once;
  std::call_once(once, [] {
    qRegisterMetaType<QRect*>("QRect*");
    qRegisterMetaType<QRectF*>("QRectF*");
    qRegisterMetaType<QPoint*>("QPoint*");
    qRegisterMetaType<QPointF*>("QPointF*");
    qRegisterMetaType<QSize*>("QSize*");
    qRegisterMetaType<QSizeF*>("QSizeF*");
    qRegisterMetaType<QColor*>("QColor*");
    qRegisterMetaType<QFont*>("QFont*");
    qRegisterMetaType<QMargins>("QMargins");
    // Registers I18nString as another name for QString, so properties and signals declared with
    // that name convert as plain strings.
    qRegisterMetaType<QString>("I18nString");
    qRegisterMetaType<QList<quint32>>("QList<quint32>");
    // Without these names a script's handler of a signal with a stream argument never runs.
    qRegisterMetaType<KsBinaryStream*>("KsBinaryStream*");
    qRegisterMetaType<KsBinaryStream32*>("KsBinaryStream32*");
    qRegisterMetaType<DuiSysCommandRequest*>("DuiSysCommandRequest*");
  });
}

// Values travel as variants, which carry the type's default prototype.
template <class T>
QScriptValue valueToScript(QScriptEngine* engine, const T& value) {
  return engine->newVariant(QVariant::fromValue(value));
}

template <class T>
void valueFromScript(const QScriptValue& script, T& value) {
  // The reverse of valueToScript: KsValuePrototype takes the value of type T back out of the
  // script value.
  value = KsValuePrototype::valueOf<T>(script);
}

template <class T>
void installValueType(QScriptEngine* engine, QObject* prototype) {
  // Every script value of type T gets the prototype's wrapper as its prototype. For example, every
  // Point value shares the members that QPointPrototype declares.
  qScriptRegisterMetaType<T>(engine, valueToScript<T>, valueFromScript<T>, KsScriptWrap::valuePrototype(engine, prototype));
}

QScriptValue syntaxError(QScriptContext* context, const char* text) {
  return context->throwError(QScriptContext::SyntaxError, QString::fromLatin1(text));
}

QScriptValue constructPoint(QScriptContext* c, QScriptEngine* e) {
  // Exactly two arguments are required. toInt32 truncates, so Point(1.7, 2) gives QPoint(1, 2).
  if (c->argumentCount() != 2) return syntaxError(c, "no enough argument for Point.");
  return e->toScriptValue(QPoint(c->argument(0).toInt32(), c->argument(1).toInt32()));
}

QScriptValue constructPointF(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() != 2) return syntaxError(c, "no enough argument for Point.");
  // PointF keeps fractions: PointF(1.7, 2) stays (1.7, 2).
  return e->toScriptValue(QPointF(c->argument(0).toNumber(), c->argument(1).toNumber()));
}

QScriptValue constructSize(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() != 2) return syntaxError(c, "no enough argument for Size.");
  return e->toScriptValue(QSize(c->argument(0).toInt32(), c->argument(1).toInt32()));
}

QScriptValue constructSizeF(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() != 2) return syntaxError(c, "no enough argument for Size.");
  return e->toScriptValue(QSizeF(c->argument(0).toNumber(), c->argument(1).toNumber()));
}

QScriptValue constructRect(QScriptContext* c, QScriptEngine* e) {
  // Arguments are x, y, width and height, in QRect's order. Rect(0, 0, 10, 5) has right() 9 and
  // bottom() 4.
  if (c->argumentCount() != 4) return syntaxError(c, "no enough argument for Rect.");
  return e->toScriptValue(
      QRect(c->argument(0).toInt32(), c->argument(1).toInt32(), c->argument(2).toInt32(), c->argument(3).toInt32()));
}

QScriptValue constructRectF(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() != 4) return syntaxError(c, "no enough argument for Rect.");
  return e->toScriptValue(QRectF(c->argument(0).toNumber(), c->argument(1).toNumber(), c->argument(2).toNumber(),
                                 c->argument(3).toNumber()));
}

QScriptValue constructMargins(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() != 4) return syntaxError(c, "no enough argument for Margins.");
  // Arguments are left, top, right and bottom, in QMargins' order.
  return e->toScriptValue(QMargins(c->argument(0).toInt32(), c->argument(1).toInt32(), c->argument(2).toInt32(),
                                   c->argument(3).toInt32()));
}

QScriptValue constructColor(QScriptContext* c, QScriptEngine* e) {
  constexpr int kOpaque = 255;
  if (c->argumentCount() < 3) return syntaxError(c, "no enough argument for Color.");
  // A fourth argument is the alpha; without it the value is 255. So Color(255, 0, 0) is opaque
  // red, and Color(255, 0, 0, 128) is half transparent.
  const int alpha = c->argumentCount() > 3 ? c->argument(3).toInt32() : kOpaque;
  return e->toScriptValue(QColor(c->argument(0).toInt32(), c->argument(1).toInt32(), c->argument(2).toInt32(), alpha));
}

QScriptValue constructFont(QScriptContext* c, QScriptEngine* e) {
  if (c->argumentCount() < 2) return syntaxError(c, "no enough argument for QFont.");
  // Takes a family and a point size; a weight of -1 keeps QFont's default weight, and italic is
  // off. Any arguments past the second are ignored.
  return e->toScriptValue(QFont(c->argument(0).toString(), c->argument(1).toInt32(), -1, false));
}

template <class Stream>
QScriptValue constructStream(QScriptContext* /*context*/, QScriptEngine* engine) {
  // A new empty stream of the requested class, recorded as made by the add-on and deleted by the
  // engine once collected.
  return KsScriptWrap::scriptObject(engine, new Stream, QScriptEngine::ScriptOwnership);
}

QScriptValue bytesToScript(QScriptEngine* engine, const QByteArray& bytes) {
  // Every QByteArray that native code returns reaches the script as a new BinaryStream32 over a
  // copy of those bytes, owned by the engine.
  return KsScriptWrap::scriptObject(engine, new KsBinaryStream32(bytes), QScriptEngine::ScriptOwnership);
}

void bytesFromScript(const QScriptValue& script, QByteArray& bytes) {
  const auto* stream = qobject_cast<KsBinaryStream32*>(KsScriptWrap::objectOf(script));
  bytes = stream ? stream->data() : QByteArray();
}

QScriptValue idsToScript(QScriptEngine* engine, const QList<quint32>& ids) {
  // A script array with one entry per id, kept in list order.
  QScriptValue array = engine->newArray(static_cast<uint>(ids.size()));
  for (int i = 0; i < ids.size(); ++i) array.setProperty(static_cast<quint32>(i), ids.at(i));
  return array;
}

void idsFromScript(const QScriptValue& script, QList<quint32>& ids) {
  ids.clear();
  // Reads any array-like value by its length property. A value without one gives length 0 and an
  // empty list, and a missing or non-numeric entry becomes 0 through toUInt32.
  const quint32 length = script.property(QStringLiteral("length")).toUInt32();
  for (quint32 i = 0; i < length; ++i) ids.append(script.property(i).toUInt32());
}

}  // namespace

void setScriptGlobal(QScriptEngine* engine, const char* name, const QScriptValue& value) {
  // KeepExistingFlags keeps the flags a global already has, so installing a constructor again
  // replaces only its value.
  engine->globalObject().setProperty(QString::fromLatin1(name), value, QScriptValue::KeepExistingFlags);
}

void initScriptTypes(QScriptEngine* engine) {
  // The names are registered only by the first engine that gets here; later engines skip this
  // step.
  registerMetaTypesOnce();
  KsScriptWrap::install(engine);
  // Publishes a constructor function under a global name through setScriptGlobal.
  const auto constructor = [engine](const char* name, QScriptEngine::FunctionSignature function) {
    setScriptGlobal(engine, name, engine->newFunction(function));
  };
  // Each value type's conversion is registered before its constructor, because the constructor's
  // toScriptValue relies on that conversion to give the value its prototype.
  installValueType<QPoint>(engine, QPointPrototype::instance());
  constructor("Point", constructPoint);
  installValueType<QPointF>(engine, QPointFPrototype::instance());
  constructor("PointF", constructPointF);
  installValueType<QSize>(engine, QSizePrototype::instance());
  constructor("Size", constructSize);
  installValueType<QSizeF>(engine, QSizeFPrototype::instance());
  constructor("SizeF", constructSizeF);
  installValueType<QRect>(engine, QRectPrototype::instance());
  constructor("Rect", constructRect);
  installValueType<QRectF>(engine, QRectFPrototype::instance());
  constructor("RectF", constructRectF);
  installValueType<QMargins>(engine, QRectPrototype::instance());
  constructor("Margins", constructMargins);
  installValueType<QColor>(engine, QColorPrototype::instance());
  constructor("Color", constructColor);
  installValueType<QFont>(engine, QFontPrototype::instance());
  constructor("Font", constructFont);

  // A frame window's handlers get the system command it is asked for.
  registerNativeObjectType<DuiSysCommandRequest>(engine);
  initSingleShotTimerType(engine);
  // Streams are also registered as native types, so a stream that native code hands over converts
  // through reachedObject and is not given to the engine to delete.
  registerNativeObjectType<KsBinaryStream>(engine);
  constructor("BinaryStream", constructStream<KsBinaryStream>);
  registerNativeObjectType<KsBinaryStream32>(engine);
  constructor("BinaryStream32", constructStream<KsBinaryStream32>);
  // From here on, byte arrays cross in both directions as BinaryStream32 objects, through
  // bytesToScript and bytesFromScript.
  qScriptRegisterMetaType<QByteArray>(engine, bytesToScript, bytesFromScript);

  initScriptWidgetTypes(engine);
  initScriptProxyTypes(engine);

  // Id lists cross as plain script arrays of numbers rather than as variants.
  qScriptRegisterMetaType<QList<quint32>>(engine, idsToScript, idsFromScript);
}
