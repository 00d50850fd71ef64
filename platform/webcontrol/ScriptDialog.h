#pragma once
// A page's alert, confirm or prompt as the control shows it: a modal dialog with the title it is
// given, the page's text shown as plain text, OK (alert), OK and Cancel (confirm), or a line edit
// with OK and Cancel (prompt). The text and the prompt's default text show at most 16,384 UTF-16
// units, cut with an ellipsis after the last whole character that fits. It is owned by the
// top-level window of the control's window (transient for that window on X) and waits for its
// answer in a modal loop of the thread's messages, so that the thread's timers, posted messages and
// calls sent from other threads go on meanwhile. Closing it, a quit message and end() all answer
// Cancel. Lives on the page's thread.

#include <QDialog>

#include "base/WinTypes.h"

class QLineEdit;

namespace webcontrol {

class ScriptDialog final : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { Alert, Confirm, Prompt };

  ScriptDialog(Kind kind, const QString& title, const QString& text, const QString& value = QString());

  // Shows the dialog over the top-level window of `owner` (none when null) and runs the modal loop
  // until it is answered; true for OK.
  bool run(HWND owner);
  // Ends a dialog that shows as Cancel.
  void end() { reject(); }

  // The prompt's text as the user left it; the default text whole when it was left as shown.
  QString value() const;

 private:
  void placeOver(HWND owner);

  const QString m_value;  // the prompt's default text, whole
  QLineEdit* m_edit = nullptr;
};

}  // namespace webcontrol
