#pragma once
// What an add-on's engine understands before its scripts run: the framework's value types with
// their prototypes and constructors (Point, PointF, Size, SizeF, Rect, RectF, Margins, Color, Font),
// the single-shot timer, byte streams (BinaryStream, BinaryStream32; byte arrays arrive as
// BinaryStream32), the widget constructors, the tooltip, files, downloads and the updater, and the
// conversions of the pointer and list types that native objects use.
// Objects a constructor makes belong to the engine, which deletes them when they are collected and
// have no parent; objects that native code hands over are never deleted by the engine.

#include "script/KsScriptWrap.h"

#include <QScriptEngine>

void initScriptTypes(QScriptEngine* engine);

// Parts of initScriptTypes: the widget constructors, SingleShotTimer, and ToolTip, File,
// HttpDownloader and Updater, each with its pointer conversion.
void initScriptWidgetTypes(QScriptEngine* engine);
void initSingleShotTimerType(QScriptEngine* engine);
void initScriptProxyTypes(QScriptEngine* engine);

// Sets a global of the engine as the framework's constructors are set.
void setScriptGlobal(QScriptEngine* engine, const char* name, const QScriptValue& value);

// The conversions of an object pointer that native code hands over: the object stays native (the
// engine never deletes it) and is wrapped as its owner says (KsScriptWrap), and a script value of
// another class gives null.
template <class T>
void registerNativeObjectType(QScriptEngine* engine) {
  KsScriptWrap::registerObjectType(engine, qRegisterMetaType<T*>());
}
