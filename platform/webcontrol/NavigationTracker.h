#pragma once
// Turns what the page does into the browser events, in this order for each navigation:
// BeforeNavigate2 (its cancel refuses the navigation), DownloadBegin, NavigateError when the
// document fails (its cancel stops the load), NavigateComplete2, then changes as they come (title,
// status text, progress, history commands), DownloadComplete, and DocumentComplete per frame with
// the top frame last. The top frame is the control itself; each other frame has an object of its
// own. A request for a new window gives NewWindow2 and NewWindow3 and opens nothing.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include "BrowserEvents.h"
#include "NavigationNetwork.h"
#include "WebPage.h"

class QWebFrame;

namespace webcontrol {

class FrameDispatch;

class NavigationTracker final : public QObject, public WebPageClient {
  Q_OBJECT

 public:
  class Listener {
   public:
    // A load of the top frame begins: what it shows is settled now.
    virtual void topLoadStarted() = 0;
    // The top frame's document has its script window, before any of its script runs.
    virtual void topDocumentCreated() = 0;

   protected:
    ~Listener() = default;
  };

  // `topFrame` stands for the top frame in events; it is not held.
  NavigationTracker(WebPage& page, NavigationNetwork& network, BrowserEvents& events, IDispatch* topFrame,
                    Listener& listener);
  ~NavigationTracker() override;

  // What the host passed with its navigation of `frame`: the frame's next BeforeNavigate2 carries it.
  void expectHostNavigation(QWebFrame* frame, LONG flags, const QString& targetFrame, const QByteArray& postData,
                            const QString& headers);
  bool isBusy() const { return m_busy; }
  // From now on the tracker reports nothing and refuses every navigation: the control is going.
  void detach() { m_detached = true; }

  bool acceptNavigation(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type) override;
  void newWindowRequested(const QUrl& url) override;

 private:
  struct HostNavigation {
    QPointer<QWebFrame> frame;
    LONG flags = 0;
    QString targetFrame;
    QByteArray postData;
    QString headers;
  };
  struct FinishedFrame {
    QPointer<QWebFrame> frame;
    QString url;
  };

  IDispatch* frameObject(QWebFrame* frame);
  QString frameName(QWebFrame* frame) const;
  void navigationFailed(QWebFrame* frame, const QUrl& url, LONG status);
  void watchFrame(QWebFrame* frame);
  void pageLoadStarted();
  void pageLoadFinished();
  void topUrlChanged(const QUrl& url);
  void subframeLoadFinished(QWebFrame* frame);
  void updateHistoryCommands();

  WebPage& m_page;
  BrowserEvents& m_events;
  IDispatch* const m_topFrame;
  Listener& m_listener;
  QHash<QObject*, FrameDispatch*> m_frames;  // each held with one reference
  bool m_detached = false;
  bool m_hasHostNavigation = false;
  HostNavigation m_hostNavigation;
  bool m_busy = false;
  bool m_topCommitted = false;
  QVector<FinishedFrame> m_finishedFrames;
  int m_canGoBack = -1;  // as last reported; -1 before the first report
  int m_canGoForward = -1;
};

}  // namespace webcontrol
