#pragma once
// A QApplication for the tests of one suite, so that the thread has a Qt event dispatcher.

namespace user_testing {

void StartQtApplication();
void StopQtApplication();

}  // namespace user_testing
