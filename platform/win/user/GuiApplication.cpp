#include "user/GuiApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include <QApplication>
#include <QThread>

#include "user/Activation.h"
#include "user/QtEventWaiter.h"

namespace winport {

namespace {

int g_argc = 1;
char g_name[] = "winport";
char* g_argv[] = {g_name, nullptr};

// A stray scale factor would double every coordinate the system computes.
void DisableScaling() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                           "QT_ENABLE_HIGHDPI_SCALING", "QT_DEVICE_PIXEL_RATIO"}) {
    unsetenv(name);
  }
  QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void ChoosePlatform() {
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
  setenv("QT_QPA_PLATFORM", IsSet("DISPLAY") ? "xcb;offscreen" : "offscreen", 1);
}

// Qt warns, and some platforms fail, without a runtime folder.
void EnsureRuntimeFolder() {
  if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
  const std::string folder = "/tmp/runtime-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

thread_local bool t_qtWaiterInstalled = false;

// GetMessageW on the GUI thread must keep Qt's events flowing, whoever made the application.
void InstallQtWaiterOnce() {
  if (t_qtWaiterInstalled) return;
  t_qtWaiterInstalled = true;
  SetMessageWaiter(std::make_unique<QtEventWaiter>());
  WatchQtActivation();
}

}  // namespace

QApplication* EnsureGuiApplication() {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    auto* application = qobject_cast<QApplication*>(existing);
    if (application == nullptr || existing->thread() != QThread::currentThread()) return nullptr;
    InstallQtWaiterOnce();
    return application;
  }
  DisableScaling();
  ChoosePlatform();
  EnsureRuntimeFolder();
  auto* application = new QApplication(g_argc, g_argv);
  InstallQtWaiterOnce();
  return application;
}

void DestroyGuiApplication() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || application->thread() != QThread::currentThread()) return;
  SetMessageWaiter(nullptr);
  t_qtWaiterInstalled = false;
  delete application;
}

bool IsGuiThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && application->thread() == QThread::currentThread();
}

bool HasDisplay() { return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY"); }

}  // namespace winport
