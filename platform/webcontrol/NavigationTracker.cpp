/*
 * Connects the signals of the page and its top frame to the browser events, and keeps the state
 * that orders them. A page load sets m_busy; subframe completions seen meanwhile are queued and
 * reported as DocumentComplete only after DownloadComplete, then the top frame follows if its URL
 * changed during the load. Every handler opens a PageCallScope and checks m_detached again after
 * each event, since a handler of that event can detach the tracker. Subframes get FrameDispatch
 * objects held in m_frames; the top frame uses the object it was given.
 */
#include "NavigationTracker.h"

#include <utility>

#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebHistory>

#include "HtmlDocument.h"
#include "PageCallScope.h"
#include "WebBrowser2.h"

namespace webcontrol {

namespace {

constexpr LONG kProgressMaximum = 100;

// A subframe's document address: QtWebKit leaves url() empty in some subframes.
QString FrameUrl(const QWebFrame* frame) {
  const QUrl url = frame->url().isEmpty() ? frame->requestedUrl() : frame->url();
  return url.toString();
}

}  // namespace

NavigationTracker::NavigationTracker(WebPage& page, NavigationNetwork& network, BrowserEvents& events,
                                     IDispatch* topFrame, Listener& listener)
    : m_page(page), m_events(events), m_topFrame(topFrame), m_listener(listener) {
  // The network reports each document failure through this tracker, so NavigateError carries the
  // same frame object and name as BeforeNavigate2.
  network.setFailureHandler(
    [this](QWebFrame* frame, const QUrl& url, LONG status) { navigationFailed(frame, url, status); });
  QWebFrame* top = page.mainFrame();
  connect(&page, &QWebPage::loadStarted, this, &NavigationTracker::pageLoadStarted);
  connect(&page, &QWebPage::loadFinished, this, &NavigationTracker::pageLoadFinished);
  connect(&page, &QWebPage::loadProgress, this, [this](int progress) {
    const PageCallScope inPage;
    if (!m_detached) m_events.progressChange(progress, kProgressMaximum);
  });
  connect(&page, &QWebPage::statusBarMessage, this, [this](const QString& text) {
    const PageCallScope inPage;
    if (!m_detached) m_events.statusTextChange(text);
  });
  connect(&page, &QWebPage::linkHovered, this, [this](const QString& link, const QString&, const QString&) {
    const PageCallScope inPage;
    if (!m_detached) m_events.statusTextChange(link);
  });
  connect(&page, &QWebPage::frameCreated, this, &NavigationTracker::watchFrame);
  connect(top, &QWebFrame::urlChanged, this, &NavigationTracker::topUrlChanged);
  connect(top, &QWebFrame::titleChanged, this, [this](const QString& title) {
    const PageCallScope inPage;
    if (!m_detached && !title.isEmpty()) m_events.titleChange(title);
  });
  connect(top, &QWebFrame::loadStarted, this, [this] {
    const PageCallScope inPage;
    if (!m_detached) m_listener.topLoadStarted();
  });
  connect(top, &QWebFrame::javaScriptWindowObjectCleared, this, [this] {
    const PageCallScope inPage;
    if (!m_detached) m_listener.topDocumentCreated();
  });
}

NavigationTracker::~NavigationTracker() {
  // Releases the one reference of each subframe object still in the map; objects of destroyed
  // frames were already released and removed by their hook.
  for (FrameDispatch* frame : m_frames) frame->Release();
}

void NavigationTracker::expectHostNavigation(QWebFrame* frame, LONG flags, const QString& targetFrame,
                                             const QByteArray& postData, const QString& headers) {
  m_hasHostNavigation = true;
  m_hostNavigation = HostNavigation {frame, flags, targetFrame, postData, headers};
}

IDispatch* NavigationTracker::frameObject(QWebFrame* frame) {
  if (frame == m_page.mainFrame()) return m_topFrame;
  const auto known = m_frames.constFind(frame);
  if (known != m_frames.constEnd()) return *known;
  // Makes one new object per unseen frame and keeps it with its one reference until the frame is
  // destroyed; the caller gets it with no reference of its own.
  auto* object = new FrameDispatch();
  m_frames.insert(frame, object);
  connect(frame, &QObject::destroyed, this, [this](QObject* gone) {
    if (FrameDispatch* object = m_frames.take(gone)) object->Release();
  });
  return object;
}

QString NavigationTracker::frameName(QWebFrame* frame) const {
  if (frame == m_page.mainFrame()) return QString();
  // WebKit gives unnamed frames a made-up name of its own.
  const QString name = frame->frameName();
  return name.startsWith(QLatin1String("<!--framePath")) ? QString() : name;
}

bool NavigationTracker::acceptNavigation(QWebFrame* frame, const QNetworkRequest& request,
                                         QWebPage::NavigationType) {
  const PageCallScope inPage;
  if (m_detached) return false;
  // A navigation into a new window goes on to the page's window request, which reports it.
  if (frame == nullptr) return true;
  // The host's navigation reaches its frame first: WebKit asks before it loads anything.
  HostNavigation details;
  // The host's details go only to the next navigation of that same frame, and that navigation uses
  // them up even if it is then cancelled; other navigations carry just the frame's name, with zero
  // flags and no post data or headers.
  if (m_hasHostNavigation && m_hostNavigation.frame == frame) {
    details = m_hostNavigation;
    m_hasHostNavigation = false;
  } else {
    details.targetFrame = frameName(frame);
  }
  const bool cancelled = m_events.beforeNavigate2(frameObject(frame), request.url().toString(), details.flags,
                                                  details.targetFrame, details.postData, details.headers);
  // A handler of BeforeNavigate2 may detach the tracker, so either one refuses the navigation;
  // only an accepted navigation marks its URL for the network's failure watch.
  if (cancelled || m_detached) return false;
  static_cast<NavigationNetwork*>(m_page.networkAccessManager())->expectDocument(frame, request.url());
  return true;
}

void NavigationTracker::newWindowRequested(const QUrl& url) {
  const PageCallScope inPage;
  if (!m_detached) m_events.newWindow(m_page.mainFrame()->url().toString(), url.toString());
}

void NavigationTracker::navigationFailed(QWebFrame* frame, const QUrl& url, LONG status) {
  const PageCallScope inPage;
  if (m_detached) return;
  const bool cancelled = m_events.navigateError(frameObject(frame), url.toString(), frameName(frame), status);
  // The page stops before it shows anything of the failed document.
  if (cancelled && !m_detached) m_page.triggerAction(QWebPage::Stop);
}

void NavigationTracker::watchFrame(QWebFrame* frame) {
  connect(frame, &QWebFrame::loadFinished, this, [this, frame](bool) { subframeLoadFinished(frame); });
}

void NavigationTracker::pageLoadStarted() {
  const PageCallScope inPage;
  // A second loadStarted within one load is ignored, so DownloadBegin comes once per busy stretch.
  if (m_detached || m_busy) return;
  m_busy = true;
  m_topCommitted = false;
  m_events.downloadBegin();
}

void NavigationTracker::topUrlChanged(const QUrl& url) {
  const PageCallScope inPage;
  if (m_detached) return;
  // Recording the commit lets pageLoadFinished send the top frame's DocumentComplete; a load whose
  // top URL never changed sends none for it.
  m_topCommitted = true;
  m_events.navigateComplete2(m_topFrame, url.toString());
  if (!m_detached) updateHistoryCommands();
}

void NavigationTracker::subframeLoadFinished(QWebFrame* frame) {
  const PageCallScope inPage;
  if (m_detached) return;
  // QtWebKit says nothing when a subframe's document commits; its load's end stands for both.
  const QString url = FrameUrl(frame);
  m_events.navigateComplete2(frameObject(frame), url);
  if (m_detached) return;
  // While the page is loading, the subframe's DocumentComplete waits so that it follows
  // DownloadComplete; outside a load it goes at once.
  if (m_busy) {
    m_finishedFrames.append(FinishedFrame {frame, url});
  } else {
    m_events.documentComplete(frameObject(frame), url);
  }
}

void NavigationTracker::pageLoadFinished() {
  const PageCallScope inPage;
  if (m_detached || !m_busy) return;
  m_busy = false;
  // The state is reset before any event goes out, so a handler that starts a new load begins from
  // clean flags.
  const bool topCommitted = std::exchange(m_topCommitted, false);
  const QVector<FinishedFrame> finished = std::exchange(m_finishedFrames, {});
  m_events.downloadComplete();
  for (const FinishedFrame& done : finished) {
    if (m_detached) return;
    if (!done.frame.isNull()) m_events.documentComplete(frameObject(done.frame), done.url);
  }
  if (topCommitted && !m_detached) m_events.documentComplete(m_topFrame, m_page.mainFrame()->url().toString());
}

void NavigationTracker::updateHistoryCommands() {
  // Back and forward are reduced to 0 or 1 and compared with the last reported state; the starting
  // -1 makes the first call report each state, e.g. m_canGoBack -1 and back 0 reports false.
  const int back = m_page.history()->canGoBack() ? 1 : 0;
  const int forward = m_page.history()->canGoForward() ? 1 : 0;
  if (forward != m_canGoForward) {
    m_canGoForward = forward;
    m_events.commandStateChange(CSC_NAVIGATEFORWARD, forward != 0);
  }
  if (!m_detached && back != m_canGoBack) {
    m_canGoBack = back;
    m_events.commandStateChange(CSC_NAVIGATEBACK, back != 0);
  }
}

}  // namespace webcontrol
