#include "user/GuiApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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

// What the application got when this layer chose its platform; None when the caller chose it.
enum class ChosenPlatform { None, Display, Offscreen };
std::atomic<ChosenPlatform> g_chosenPlatform{ChosenPlatform::None};

// While an application is made on "xcb;offscreen": the display failing is no error of the
// application's, which then draws offscreen (HasDisplay tells the caller so), and Qt's own lines
// about it would only confuse whoever reads standard error.
QtMessageHandler g_outerHandler = nullptr;

void QuietPlatformFallback(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0) return;
  g_outerHandler(type, context, message);
}

// True when this layer chose the platform.
bool ChoosePlatform() {
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return false;
  setenv("QT_QPA_PLATFORM", IsSet("DISPLAY") ? "xcb;offscreen" : "offscreen", 1);
  return true;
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
  const bool chosenHere = ChoosePlatform();
  EnsureRuntimeFolder();
  const bool mayFallBack = chosenHere && IsSet("DISPLAY");
  if (mayFallBack) g_outerHandler = qInstallMessageHandler(QuietPlatformFallback);
  auto* application = new QApplication(g_argc, g_argv);
  if (mayFallBack) qInstallMessageHandler(g_outerHandler);
  if (chosenHere) {
    g_chosenPlatform = QGuiApplication::platformName() == "offscreen" ? ChosenPlatform::Offscreen : ChosenPlatform::Display;
  }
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

bool HasDisplay() {
  switch (g_chosenPlatform.load()) {
    case ChosenPlatform::Display: return true;
    case ChosenPlatform::Offscreen: return false;
    case ChosenPlatform::None: break;
  }
  return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY");
}

}  // namespace winport
