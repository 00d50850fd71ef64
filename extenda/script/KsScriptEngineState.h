#pragma once
// State that the script wrapping keeps per engine, for as long as the engine and its script
// objects live: it is held by a dynamic property of the engine, which the engine drops only once
// its script objects are gone, so script code that runs while the engine is torn down still finds
// it. The state class is declared with Q_DECLARE_METATYPE(QSharedPointer<State>) and is made from
// the engine. User-interface thread.

#include <QScriptEngine>
#include <QSharedPointer>
#include <QVariant>

template <class State>
State* findEngineState(const QScriptEngine* engine, const char* name) {
  return engine->property(name).value<QSharedPointer<State>>().data();
}

template <class State>
State* engineState(QScriptEngine* engine, const char* name) {
  if (State* state = findEngineState<State>(engine, name)) return state;
  const auto state = QSharedPointer<State>::create(engine);
  engine->setProperty(name, QVariant::fromValue(state));
  return state.data();
}

// The same, shared: for what keeps it beyond the engine's dynamic property.
template <class State>
QSharedPointer<State> sharedEngineState(QScriptEngine* engine, const char* name) {
  engineState<State>(engine, name);
  return engine->property(name).value<QSharedPointer<State>>();
}
