/*
 * Creates the tests' QApplication on the first call and reuses it afterwards; argc and argv sit in
 * static storage because QApplication keeps references to them for its whole life.
 */
#include "support/QtApplication.h"

#include <QApplication>

namespace user_testing {

namespace {

QApplication* g_application = nullptr;
int g_argc = 1;
char g_name[] = "winport_user_tests";
char* g_argv[] = {g_name, nullptr};

}  // namespace

void StartQtApplication() {
  if (g_application == nullptr) g_application = new QApplication(g_argc, g_argv);
}

}  // namespace user_testing
