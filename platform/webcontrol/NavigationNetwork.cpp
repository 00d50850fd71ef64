/*
 * Marks, per frame, the one URL whose next request loads its document. createRequest spots that
 * request and drops the mark. watch then hooks the reply, so that a failing status or a failed
 * transfer reaches the failure handler once, before the page handles the answer.
 */
#include "NavigationNetwork.h"

#include <memory>

#include <QNetworkReply>
#include <QPointer>
#include <QWebFrame>

#include "WebBrowser2.h"

namespace webcontrol {

namespace {

constexpr int kFirstErrorStatus = 400;

}  // namespace

void NavigationNetwork::expectDocument(QWebFrame* frame, const QUrl& url) {
  // The destroyed hook is connected only when a frame is first marked, so a frame marked again
  // gets no second hook; a later mark replaces the URL.
  if (!m_expected.contains(frame)) {
    connect(frame, &QObject::destroyed, this, [this](QObject* gone) { m_expected.remove(gone); });
  }
  m_expected.insert(frame, url);
}

QNetworkReply* NavigationNetwork::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) {
  QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, body);
  QObject* origin = request.originatingObject();
  const auto expected = m_expected.find(origin);
  // The request must come from the marked frame and ask for exactly the marked URL; any other
  // request of that frame leaves the mark in place.
  if (expected != m_expected.end() && expected.value() == request.url()) {
    m_expected.erase(expected);
    watch(reply, qobject_cast<QWebFrame*>(origin));
  }
  return reply;
}

void NavigationNetwork::watch(QNetworkReply* reply, QWebFrame* frame) {
  // Connected before the page's own handlers, so that the report comes before the page sees the
  // answer.
  auto reported = std::make_shared<bool>(false);
  const QPointer<QWebFrame> target(frame);
  auto report = [this, reply, target, reported](LONG status) {
    *reported = true;
    if (!target.isNull() && m_onFailure) m_onFailure(target, reply->url(), status);
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, reported, report] {
    if (*reported) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= kFirstErrorStatus) report(status.toInt());
  });
  connect(reply, &QNetworkReply::finished, this, [reply, reported, report] {
    if (*reported || reply->error() == QNetworkReply::NoError || reply->error() == QNetworkReply::OperationCanceledError) {
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A failure without an error status, such as a refused connection, reports
    // INET_E_DOWNLOAD_FAILURE; a cancelled or successful reply reports nothing.
    report(status.isValid() && status.toInt() >= kFirstErrorStatus ? status.toInt() : INET_E_DOWNLOAD_FAILURE);
  });
}

}  // namespace webcontrol
