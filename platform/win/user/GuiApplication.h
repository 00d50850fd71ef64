#pragma once
// The process's Qt application for the GUI layer. The first call that needs Qt (GDI+ start-up, a
// window shown) makes a QApplication on its thread when the process has none; that thread is the
// GUI thread from then on and waits for messages through Qt's event dispatcher.

class QApplication;

namespace winport {

// The application, made when missing: platform QT_QPA_PLATFORM when set, else "xcb;offscreen" with
// a DISPLAY, else "offscreen"; scale factors off; never deleted by this layer. Null when the
// process has a core-only application object of its own (Qt then cannot draw) or when it is called
// on a thread other than the one that owns the application.
QApplication* EnsureGuiApplication();

// Deletes the application, on the thread that owns it (anywhere else it does nothing); that thread
// then waits for its messages without Qt. For a thread that goes away for good before the process
// does (webpane's browser thread at exit), after the Qt objects it made are gone.
void DestroyGuiApplication();

// True on the thread that owns the application.
bool IsGuiThread();

// True when windows have somewhere to show: a Qt platform chosen in QT_QPA_PLATFORM, or an X
// display. Without either, the application falls back to drawing offscreen, unseen; so it does
// when the display in DISPLAY cannot be opened, which is known once the application is made (before,
// a DISPLAY set is taken at its word).
bool HasDisplay();

}  // namespace winport
