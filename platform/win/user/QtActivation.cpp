// The Qt application's activation as the window system's raw input: Qt tells which window has the
// screen's keyboard, and the thread that owns the application turns that into activation messages
// when it retrieves its input.

#include <QGuiApplication>
#include <QWindow>

#include "kernel/Time.h"
#include "user/Activation.h"
#include "user/ThreadQueue.h"
#include "user/WindowPresenter.h"

namespace winport {

namespace {

void Record(RawInput::Kind kind, HWND window = nullptr) {
  RawInput input;
  input.kind = kind;
  input.window = window;
  input.time = GetTickCount();
  ThreadQueue::current()->addInput(input);
}

HWND WindowOf(QWindow* window) {
  const auto* presenter = dynamic_cast<WindowPresenter*>(window);
  return presenter != nullptr ? presenter->window() : nullptr;
}

}  // namespace

void WatchQtActivation() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return;
  // Our own windows are activated by the window system itself: only the keyboard going elsewhere,
  // and the application as a whole, are news.
  QObject::connect(application, &QGuiApplication::focusWindowChanged, application, [](QWindow* window) {
    if (window != nullptr && WindowOf(window) == nullptr) Record(RawInput::Kind::FocusElsewhere);
  });
  QObject::connect(application, &QGuiApplication::applicationStateChanged, application, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      Record(RawInput::Kind::ApplicationActive, WindowOf(QGuiApplication::focusWindow()));
    } else {
      Record(RawInput::Kind::ApplicationInactive);
    }
  });
}

}  // namespace winport
