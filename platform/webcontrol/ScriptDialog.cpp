#include "ScriptDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QWindow>

#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/ScreenWindow.h"

namespace webcontrol {

namespace {

constexpr int kTextWidth = 360;
constexpr UINT kHeartbeatMs = 100;
// Laying a text out takes time in its length while the page's thread waits for the answer: a
// page's text shows only this far.
constexpr int kMostShownCharacters = 16384;
constexpr QChar kEllipsis {0x2026};

// Qt reads "[*]" in a window title as the modified mark; "[*][*]" shows it as written.
QString LiteralWindowTitle(QString title) { return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")); }

// At most kMostShownCharacters UTF-16 units, the last of them an ellipsis when the text was cut;
// the cut falls between two characters as a reader sees them (grapheme clusters: a letter with its
// combining marks, an emoji sequence joined by ZWJ), never inside one. A boundary depends only on
// the text before it and the code point after it: the finder reads no further than that, however
// long the text.
QString ShownText(const QString& text) {
  if (text.size() <= kMostShownCharacters) return text;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.constData(), kMostShownCharacters + 1);
  clusters.setPosition(kMostShownCharacters - 1);
  const int kept = clusters.isAtBoundary() ? clusters.position() : clusters.toPreviousBoundary();
  return text.left(qMax(kept, 0)) + kEllipsis;
}

}  // namespace

ScriptDialog::ScriptDialog(Kind kind, const QString& title, const QString& text, const QString& value)
    : m_value(value) {
  setWindowTitle(LiteralWindowTitle(title));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(this);
  // The page's text is text: never markup, never a link.
  label->setTextFormat(Qt::PlainText);
  label->setText(ShownText(text));
  label->setWordWrap(true);
  label->setMinimumWidth(kTextWidth);
  layout->addWidget(label);
  if (kind == Kind::Prompt) {
    m_edit = new QLineEdit(ShownText(value), this);
    layout->addWidget(m_edit);
  }
  auto* buttons = new QDialogButtonBox(
    kind == Kind::Alert ? QDialogButtonBox::Ok : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString ScriptDialog::value() const {
  if (m_edit == nullptr) return QString();
  // A default text left as it showed is the page's own, whole.
  return m_edit->text() == ShownText(m_value) ? m_value : m_edit->text();
}

void ScriptDialog::placeOver(HWND owner) {
  winId();  // the dialog's own Qt window, which can now be made transient
  if (owner == nullptr) return;
  QWindow* ownerWindow = winport::ScreenWindowOf(owner);
  if (ownerWindow == nullptr) return;
  windowHandle()->setTransientParent(ownerWindow);
  adjustSize();
  const QRect over = ownerWindow->geometry();
  move(over.center() - rect().center());
}

bool ScriptDialog::run(HWND owner) {
  bool answered = false;
  connect(this, &QDialog::finished, this, [&answered] {
    answered = true;
    PostMessageW(nullptr, WM_NULL, 0, 0);  // wakes the loop below
  });
  placeOver(owner);
  show();
  // Qt's events run inside GetMessageW's wait: a loop that a Qt event handler runs there (a host's
  // own modal loop) may take the wake-up for itself. A slow heartbeat sees the answer then.
  const UINT_PTR heartbeat = SetTimer(nullptr, 0, kHeartbeatMs, nullptr);
  MSG message {};
  while (!answered) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The thread is asked to quit: the dialog answers Cancel, and the loop further out quits.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      reject();
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (heartbeat != 0) KillTimer(nullptr, heartbeat);
  hide();
  return result() == QDialog::Accepted;
}

}  // namespace webcontrol
