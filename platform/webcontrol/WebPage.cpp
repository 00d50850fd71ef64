#include "WebPage.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebFrame>
#include <QWebSecurityOrigin>
#include <QWebSettings>

#include "Origin.h"
#include "PageCallScope.h"
#include "ScriptDialog.h"

namespace webcontrol {

namespace {

// Stands in for the window a page asks for: it learns the URL from the window's first navigation,
// reports it, refuses it, and goes away.
class NewWindowCatcher final : public QWebPage {
 public:
  // A child of the page that asked, so that it never outlives the client.
  NewWindowCatcher(WebPageClient* client, QObject* opener) : QWebPage(opener), m_client(client) {
    // Whatever happens, the catcher goes on the next turn of the event loop; a window.open()
    // without a URL has then asked for a blank page.
    QPointer<NewWindowCatcher> self(this);
    QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self] {
        if (self.isNull()) return;
        self->report(QUrl(QStringLiteral("about:blank")));
        delete self.data();
      },
      Qt::QueuedConnection);
  }

 protected:
  bool acceptNavigationRequest(QWebFrame*, const QNetworkRequest& request, NavigationType) override {
    report(request.url());
    return false;
  }

 private:
  void report(const QUrl& url) {
    if (m_reported) return;
    m_reported = true;
    if (m_client != nullptr) m_client->newWindowRequested(url);
  }

  WebPageClient* m_client;
  bool m_reported = false;
};

// The origin the frame's document runs in: a document without one of its own in its address
// (about:blank, srcdoc) has that of the frame that made it.
Origin OriginOf(QWebFrame* frame) {
  const QWebSecurityOrigin origin = frame->securityOrigin();
  QUrl url;
  url.setScheme(origin.scheme());
  url.setHost(origin.host());
  if (origin.port() > 0) url.setPort(origin.port());
  return Origin::Of(url);
}

// Only the top page chooses the words over the host's window: a dialog of a frame of another
// origin is titled with that origin. Otherwise the top page's title, else its origin, else its
// address.
QString DialogTitle(QWebFrame* frame) {
  QWebFrame* top = frame->page()->mainFrame();
  const Origin topOrigin = OriginOf(top);
  if (frame != top) {
    const Origin frameOrigin = OriginOf(frame);
    if (frameOrigin != topOrigin) return frameOrigin.isValid() ? frameOrigin.toString() : QStringLiteral("null");
  }
  if (!top->title().isEmpty()) return top->title();
  return topOrigin.isValid() ? topOrigin.toString() : top->url().toString();
}

}  // namespace

WebPage::WebPage(QObject* parent) : QWebPage(parent) {
  // A page may ask for windows; the control turns each request into its new-window events.
  settings()->setAttribute(QWebSettings::JavascriptCanOpenWindows, true);
}

bool WebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) {
  return m_client != nullptr && m_client->acceptNavigation(frame, request, type);
}

QWebPage* WebPage::createWindow(WebWindowType) {
  if (m_client == nullptr) return nullptr;
  return new NewWindowCatcher(m_client, this);
}

void WebPage::javaScriptAlert(QWebFrame* frame, const QString& message) {
  runDialog(ScriptDialog::Kind::Alert, frame, message, QString(), nullptr);
}

bool WebPage::javaScriptConfirm(QWebFrame* frame, const QString& message) {
  return runDialog(ScriptDialog::Kind::Confirm, frame, message, QString(), nullptr);
}

bool WebPage::javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue,
                               QString* result) {
  return runDialog(ScriptDialog::Kind::Prompt, frame, message, defaultValue, result);
}

bool WebPage::runDialog(ScriptDialog::Kind kind, QWebFrame* frame, const QString& text, const QString& value,
                        QString* answer) {
  // A page whose control is gone shows nothing more.
  if (m_client == nullptr) return false;
  // The page must outlive its dialog, whatever the modal loop runs meanwhile.
  const PageCallScope inPage;
  ScriptDialog dialog(kind, DialogTitle(frame), text, value);
  m_dialogs.emplace_back(&dialog);
  const bool accepted = dialog.run(m_dialogOwner);
  m_dialogs.pop_back();
  if (accepted && answer != nullptr) *answer = dialog.value();
  return accepted;
}

void WebPage::endDialogs() {
  for (ScriptDialog* dialog : m_dialogs) dialog->end();
}

void WebPage::javaScriptConsoleMessage(const QString&, int, const QString&) {}

}  // namespace webcontrol
