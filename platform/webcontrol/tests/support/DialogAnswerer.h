#pragma once
// Answers the script dialogs a page shows, as a user would, through Qt's active modal widget: while
// it lives it looks for one on every turn of the event loop (the dialog's own modal loop included),
// writes down what the dialog showed, and does what the test chose for it.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace webcontrol_testing {

struct ShownDialog {
  std::string title;
  std::string text;
  bool textAsWritten = false;  // shown as plain text: no markup, no links
  std::vector<std::string> buttons;  // their texts, in layout order
  bool hasEdit = false;
  std::string editText;
  int result = -1;  // QDialog::Accepted (1) or Rejected (0) once it ended
};

class DialogAnswerer {
 public:
  // What to do with a dialog, asked on each turn until it returns true (answered, or left to end
  // by itself). A dialog still unanswered after a generous limit is cancelled and the test fails:
  // the page's script must not wait for ever.
  using Answer = std::function<bool(QDialog& dialog)>;

  explicit DialogAnswerer(Answer answer);
  ~DialogAnswerer();
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

  // Presses a button of the dialog by its text ("OK", "Cancel").
  static void Press(QDialog& dialog, const QString& text);
  // Types into the dialog's line edit.
  static void Type(QDialog& dialog, const QString& text);

  const std::vector<ShownDialog>& shown() const { return m_shown; }

 private:
  void look();

  Answer m_answer;
  QTimer m_timer;
  QPointer<QDialog> m_current;  // the dialog seen last
  bool m_answered = false;
  bool m_looking = false;
  std::chrono::steady_clock::time_point m_seenAt;
  std::vector<ShownDialog> m_shown;
  std::vector<QMetaObject::Connection> m_endings;
};

}  // namespace webcontrol_testing
