// Starts the GUI layer's application in a fresh process and prints what it made, one fact a line.

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QTimer>

#include "user/GuiApplication.h"
#include "user/MessageQueue.h"

int main() {
  QApplication* application = winport::EnsureGuiApplication();
  std::printf("application %s\n", application != nullptr ? "yes" : "no");
  if (application == nullptr) return 1;
  std::printf("same %s\n", winport::EnsureGuiApplication() == application ? "yes" : "no");
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("display %s\n", winport::HasDisplay() ? "yes" : "no");
  std::printf("scale %s\n", std::getenv("QT_SCALE_FACTOR") == nullptr ? "unset" : std::getenv("QT_SCALE_FACTOR"));
  std::printf("gui-thread %s\n", winport::IsGuiThread() ? "yes" : "no");
  // Only a Qt timer can post this message: GetMessageW must pump Qt's events to see it.
  QTimer::singleShot(10, [] { PostMessageW(nullptr, 0x0401, 7, 0); });
  MSG message {};
  GetMessageW(&message, nullptr, 0, 0);
  std::printf("message %u %lu\n", message.message, static_cast<unsigned long>(message.wParam));

  std::fflush(stdout);

  // Only the owning thread deletes the application; the thread then waits without Qt.
  std::thread([] { winport::DestroyGuiApplication(); }).join();
  std::printf("kept %s\n", QCoreApplication::instance() == application ? "yes" : "no");
  winport::DestroyGuiApplication();
  std::printf("destroyed %s\n", QCoreApplication::instance() == nullptr ? "yes" : "no");
  std::printf("gui-thread-after %s\n", winport::IsGuiThread() ? "yes" : "no");
  PostMessageW(nullptr, 0x0402, 8, 0);
  GetMessageW(&message, nullptr, 0, 0);
  std::printf("message-after %u %lu\n", message.message, static_cast<unsigned long>(message.wParam));
  return 0;
}
