/*
 * Answers modal Qt dialogs for tests. A timer looks every 5 ms for the active modal dialog and
 * records each new one with its title, label text, buttons and edit text. It then hands the dialog
 * to the test's answer function until that returns true. Each recorded dialog gets its result when
 * it finishes, and one left unanswered for 20 seconds is rejected and reported as a failure. Press
 * and Type are helpers an answer can use.
 */
#include "support/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWindow>

namespace webcontrol_testing {

namespace {

constexpr int kLookEveryMs = 5;
constexpr std::chrono::seconds kAnswerLimit {20};

}  // namespace

DialogAnswerer::DialogAnswerer(Answer answer) : m_answer(std::move(answer)) {
  // Polling starts in the constructor, so any dialog opened while the answerer lives is seen.
  QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
  m_timer.start(kLookEveryMs);
}

DialogAnswerer::~DialogAnswerer() {
  m_timer.stop();
  // Dropping the finished connections keeps dialogs that outlive the answerer from writing into
  // m_shown.
  for (const QMetaObject::Connection& ending : m_endings) QObject::disconnect(ending);
}

void DialogAnswerer::Press(QDialog& dialog, const QString& text) {
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    // Mnemonic marks are removed, so a button shown as "&Cancel" matches "Cancel".
    if (button->text().remove(QLatin1Char('&')) == text) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text.toStdString();
}

void DialogAnswerer::Type(QDialog& dialog, const QString& text) {
  QLineEdit* edit = dialog.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
}

void DialogAnswerer::look() {
  // An answer may turn the event loop itself (a command run while pumping): no look from inside.
  if (m_looking) return;
  const QScopedValueRollback<bool> looking(m_looking, true);
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible()) return;
  // A dialog is recorded only once, when first seen; later ticks only retry the answer.
  if (dialog != m_current) {
    ShownDialog seen;
    // As the window shows it (Qt reads "[*]" in a widget's title as a mark of its own).
    const QWindow* window = dialog->windowHandle();
    seen.title = (window != nullptr ? window->title() : dialog->windowTitle()).toStdString();
    if (QLabel* label = dialog->findChild<QLabel*>()) {
      seen.text = label->text().toStdString();
      seen.textAsWritten = label->textFormat() == Qt::PlainText;
    }
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* button : box->buttons()) {
        seen.buttons.push_back(button->text().remove(QLatin1Char('&')).toStdString());
      }
    }
    if (QLineEdit* edit = dialog->findChild<QLineEdit*>()) {
      seen.hasEdit = true;
      seen.editText = edit->text().toStdString();
    }
    const std::size_t index = m_shown.size();
    m_shown.push_back(seen);
    // The lambda captures the index rather than a reference, so it stays valid as m_shown grows.
    // The dialog is the connection's context, so the connection ends with it.
    m_endings.push_back(QObject::connect(dialog, &QDialog::finished, dialog,
                                         [this, index](int result) { m_shown[index].result = result; }));
    m_current = dialog;
    m_answered = false;
    m_seenAt = std::chrono::steady_clock::now();
  }
  if (m_answered) return;
  // The answer returns whether it handled the dialog; false means try again on the next tick.
  m_answered = m_answer(*dialog);
  // After 20 seconds without an answer the dialog is rejected, so the test is not left blocked.
  if (!m_answered && std::chrono::steady_clock::now() - m_seenAt > kAnswerLimit) {
    ADD_FAILURE() << "dialog \"" << m_shown.back().text << "\" left unanswered: cancelled";
    m_answered = true;
    dialog->reject();
  }
}

}  // namespace webcontrol_testing
