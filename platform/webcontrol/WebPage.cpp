#include "WebPage.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSettings>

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

void WebPage::javaScriptAlert(QWebFrame*, const QString&) {}

bool WebPage::javaScriptConfirm(QWebFrame*, const QString&) { return false; }

bool WebPage::javaScriptPrompt(QWebFrame*, const QString&, const QString&, QString*) { return false; }

void WebPage::javaScriptConsoleMessage(const QString&, int, const QString&) {}

}  // namespace webcontrol
