/*
 * Installs the script constructors for the single-shot timer, the tooltip, files, downloads and
 * the updater, each with the native pointer conversion of its class. Each constructor checks its
 * arguments and throws a script error when they fall short. Otherwise it wraps a new native object
 * through KsScriptWrap::scriptObject, which records it as made by the add-on and gives it
 * ScriptOwnership. ToolTip instead hands back the process's single tooltip as an offered object
 * with QtOwnership. File and Updater read the add-on's id and path from the engine's AddonId and
 * AddonPath properties at each call.
 */
#include "script/KsScriptTypes.h"

#include "scriptproxy/DuiTooltipAdapter.h"
#include "scriptproxy/KsHttpScriptObjectProxy.h"
#include "scriptproxy/KsIoScriptObjectProxy.h"
#include "scriptproxy/KsSingleShotTimerProxy.h"
#include "scriptproxy/KsUpdaterScriptObjectProxy.h"

#include <QScriptContext>
#include <QScriptEngine>

#include <memory>

namespace {

QScriptValue syntaxError(QScriptContext* context, const char* text) {
  return context->throwError(QScriptContext::SyntaxError, QString::fromLatin1(text));
}

// ScriptOwnership lets the engine delete the object once it is collected. Recording it as made
// means reachedObject later wraps it with the same ownership.
QScriptValue engineOwned(QScriptEngine* engine, QObject* object) {
  return KsScriptWrap::scriptObject(engine, object, QScriptEngine::ScriptOwnership);
}

QScriptValue constructSingleShotTimer(QScriptContext* context, QScriptEngine* engine) {
  // Two arguments are required: the interval, converted with toInt32, and a second value passed to
  // the proxy as it is. Unlike ToolTip, `new` is not checked here, so a plain call also makes a
  // timer.
  if (context->argumentCount() < 2) return syntaxError(context, "no enough argument for SingleShotTimer.");
  // The unique_ptr deletes the timer if the connection check below fails, so only a connected
  // timer is ever handed to the engine.
  auto timer = std::make_unique<KsSingleShotTimerProxy>(engine, context->argument(0).toInt32(), context->argument(1));
  if (!timer->connected()) {
    return context->throwError(QScriptContext::TypeError, QStringLiteral("KsSingleShotTimerProxy:connect timer slot failed!"));
  }
  // The same wrapper the timer asks for while it runs.
  return engineOwned(engine, timer.release());
}

QScriptValue constructToolTip(QScriptContext* context, QScriptEngine* engine) {
  if (!context->isCalledAsConstructor()) return syntaxError(context, "should use new operator.");
  // The one tooltip of the process: the framework keeps it, every new ToolTip is the same object.
  return KsScriptWrap::offeredObject(engine, DuiTooltipAdapter::instance(), QScriptEngine::QtOwnership);
}

QScriptValue constructFile(QScriptContext* context, QScriptEngine* engine) {
  if (context->argumentCount() < 2) return syntaxError(context, "no enough argument for IOScript.");
  // A third argument chooses the folder. Without it useUserFolder is true, so File(a, b) behaves
  // as File(a, b, true).
  const bool useUserFolder = context->argumentCount() > 2 ? context->argument(2).toBool() : true;
  // The add-on's id and path come from engine properties; an unset property converts to an empty
  // string.
  return engineOwned(engine, new KsIoScriptObjectProxy(engine->property("AddonId").toString(),
                                                       engine->property("AddonPath").toString(),
                                                       context->argument(0).toString(), context->argument(1).toString(),
                                                       useUserFolder));
}

QScriptValue constructHttpDownloader(QScriptContext* /*context*/, QScriptEngine* engine) {
  // Takes no arguments, so any arguments the script passes are ignored.
  return engineOwned(engine, new KsHttpScriptObjectProxy);
}

QScriptValue constructUpdater(QScriptContext* /*context*/, QScriptEngine* engine) {
  return engineOwned(engine, new KsUpdaterScriptObjectProxy(engine->property("AddonPath").toString()));
}

template <class T>
void installObjectType(QScriptEngine* engine, const char* name, QScriptEngine::FunctionSignature constructor) {
  // Registers the conversion of T* as native first, so the object the constructor returns and any
  // signal carrying T* convert through KsScriptWrap.
  registerNativeObjectType<T>(engine);
  setScriptGlobal(engine, name, engine->newFunction(constructor));
}

}  // namespace

// Kept separate from initScriptProxyTypes because initScriptTypes installs the timer on its own,
// before the widget and proxy types.
void initSingleShotTimerType(QScriptEngine* engine) {
  installObjectType<KsSingleShotTimerProxy>(engine, "SingleShotTimer", constructSingleShotTimer);
}

void initScriptProxyTypes(QScriptEngine* engine) {
  installObjectType<DuiTooltipAdapter>(engine, "ToolTip", constructToolTip);
  installObjectType<KsIoScriptObjectProxy>(engine, "File", constructFile);
  installObjectType<KsHttpScriptObjectProxy>(engine, "HttpDownloader", constructHttpDownloader);
  installObjectType<KsUpdaterScriptObjectProxy>(engine, "Updater", constructUpdater);
}
