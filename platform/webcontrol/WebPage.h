#pragma once
// The control's page: an offscreen QWebPage (no widget) whose navigation requests go to the control
// first, which never opens a window of its own, and whose script dialogs (alert, confirm, prompt)
// show as modal dialogs of the control's window while the page's script waits for the answer.

#include <vector>

#include <QWebPage>

#include "ScriptDialog.h"
#include "base/WinTypes.h"

namespace webcontrol {

class WebPageClient {
 public:
  // False stops the navigation. `frame` is null for a navigation into a new window.
  virtual bool acceptNavigation(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type) = 0;
  // The page wants a new window for `url`; none is opened.
  virtual void newWindowRequested(const QUrl& url) = 0;

 protected:
  ~WebPageClient() = default;
};

class WebPage final : public QWebPage {
  Q_OBJECT

 public:
  explicit WebPage(QObject* parent = nullptr);

  // Until a client is set, and after it is cleared, every navigation is refused.
  void setClient(WebPageClient* client) { m_client = client; }

  QString userAgent(const QUrl& url) const { return userAgentForUrl(url); }

  // The window whose top-level window owns the page's dialogs (null: they show unowned).
  void setDialogOwner(HWND window) { m_dialogOwner = window; }
  // Every dialog of the page that shows ends as Cancel; the script that asked goes on.
  void endDialogs();

 protected:
  bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
  QWebPage* createWindow(WebWindowType type) override;
  void javaScriptAlert(QWebFrame* frame, const QString& message) override;
  bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
  bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue, QString* result) override;
  void javaScriptConsoleMessage(const QString& message, int line, const QString& source) override;

 private:
  // Shows one dialog and waits for its answer; false for Cancel, and at once without a client.
  bool runDialog(ScriptDialog::Kind kind, QWebFrame* frame, const QString& text, const QString& value, QString* answer);

  WebPageClient* m_client = nullptr;
  HWND m_dialogOwner = nullptr;
  std::vector<ScriptDialog*> m_dialogs;  // showing now, innermost last
};

}  // namespace webcontrol
