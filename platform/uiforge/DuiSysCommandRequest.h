#pragma once
// A system command asked of a frame window, handed to the window's handlers (the signal
// DuiFrameWindow::sysCommandRequested) before it is carried out: a handler that calls ignore() keeps
// the window as it is. The one command asked today is Close: the window system (its close button,
// the window manager) asks a window to close. The request is a child of the window that asks and
// lives while the signal runs; user-interface thread.

#include <QObject>

class DuiSysCommandRequest : public QObject {
  Q_OBJECT
  Q_PROPERTY(int command READ command)
  Q_PROPERTY(bool accepted READ isAccepted)

 public:
  enum Command { Close = 1 };
  Q_ENUM(Command)

  explicit DuiSysCommandRequest(Command command, QObject* window = nullptr);
  ~DuiSysCommandRequest() override;

  int command() const { return m_command; }
  bool isAccepted() const { return m_accepted; }
  Q_INVOKABLE void accept() { m_accepted = true; }
  Q_INVOKABLE void ignore() { m_accepted = false; }

 private:
  Command m_command;
  bool m_accepted { true };
};
