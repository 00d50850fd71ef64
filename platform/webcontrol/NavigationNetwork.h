#pragma once
// The page's network access: it watches the request that loads each frame's document and reports
// its failure (an HTTP status of 400 or more, or no answer at all) before the frame shows anything,
// so that the control's NavigateError comes first and its cancel can still stop the load.

#include <functional>

#include <QHash>
#include <QNetworkAccessManager>
#include <QUrl>

#include "base/WinTypes.h"

class QWebFrame;

namespace webcontrol {

class NavigationNetwork final : public QNetworkAccessManager {
  Q_OBJECT

 public:
  // Gets the frame, the URL and the HTTP status (or INET_E_DOWNLOAD_FAILURE).
  using FailureHandler = std::function<void(QWebFrame* frame, const QUrl& url, LONG status)>;

  explicit NavigationNetwork(QObject* parent = nullptr) : QNetworkAccessManager(parent) {}

  void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
  // The next request of `frame` for `url` loads the frame's document.
  void expectDocument(QWebFrame* frame, const QUrl& url);

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

 private:
  void watch(QNetworkReply* reply, QWebFrame* frame);

  FailureHandler m_onFailure;
  QHash<QObject*, QUrl> m_expected;  // by frame
};

}  // namespace webcontrol
