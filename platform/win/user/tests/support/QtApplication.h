#pragma once
// The QApplication of the tests that need a Qt event dispatcher: made once, kept for the process
// (as the window system keeps its own; a deleted offscreen application leaks its screen).

namespace user_testing {

void StartQtApplication();

}  // namespace user_testing
