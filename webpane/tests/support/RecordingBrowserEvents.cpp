/*
 * Records each event a browser host fires as one text line and notes the thread it arrived on, for
 * tests to inspect. Each event method formats its own arguments with Text, Flag, Describe and
 * frameName, then hands them to record. record stores the line, may set the cancel flag, calls
 * onEvent and returns `answer`. One mutex guards the lines, the threads and the last Release
 * thread, so events may come from any thread while a test reads snapshots.
 */
#include "support/RecordingBrowserEvents.h"

#include "kernel/TextConversion.h"

namespace webpane_testing {

namespace {

std::string Text(BSTR text) { return winport::Utf16ToUtf8(winport::BstrText(text)); }

// Any value other than VARIANT_FALSE prints "true", including nonzero values that are not
// VARIANT_TRUE.
std::string Flag(VARIANT_BOOL value) { return value == VARIANT_FALSE ? "false" : "true"; }

}  // namespace

std::string Describe(const VARIANT* value) {
  if (value == nullptr) return "none";
  // Only a by-reference VARIANT is followed. Other by-reference types fall to the numeric default,
  // so VT_BYREF|VT_I4 prints "vt16387".
  if (value->vt == (VT_VARIANT | VT_BYREF)) return Describe(value->pvarVal);
  switch (value->vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_BSTR: return "'" + Text(value->bstrVal) + "'";
    case VT_I4: return std::to_string(value->lVal);
    case VT_BOOL: return Flag(value->boolVal);
    case VT_ARRAY | VT_UI1: {
      const SAFEARRAY* array = value->parray;
      // Only the first dimension's element count is used, and the raw bytes are copied as they
      // are, embedded zeros included.
      return "bytes:" + std::string(static_cast<const char*>(array->pvData), array->rgsabound[0].cElements);
    }
    default: return "vt" + std::to_string(value->vt);
  }
}

HRESULT RecordingBrowserEvents::QueryInterface(REFIID iid, void** object) {
  // Only IUnknown is answered. Any other IID, the event interface included, gets E_NOINTERFACE and
  // a null pointer.
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG RecordingBrowserEvents::Release() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The thread is noted under the lock before the count drops, so releasedOn reflects this call
    // even while other threads add or release references.
    m_releasedOn = std::this_thread::get_id();
  }
  return m_count.decrement();
}

// Before any Release this returns a default-constructed thread id.
std::thread::id RecordingBrowserEvents::releasedOn() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_releasedOn;
}

std::string RecordingBrowserEvents::frameName(IDispatch* frame) const {
  if (frame == nullptr) return "null";
  // Frames are matched by pointer identity against topFrame, with no QueryInterface.
  return frame == topFrame ? "top" : "frame";
}

HRESULT RecordingBrowserEvents::record(const std::string& name, const std::string& arguments, VARIANT_BOOL* cancel) {
  const std::string line = arguments.empty() ? name : name + " " + arguments;
  {
    // The lock is dropped before onEvent runs, so a callback may call lines() or threads() without
    // deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(line);
    m_threads.push_back(std::this_thread::get_id());
  }
  // The flag is only ever set to VARIANT_TRUE and never cleared. Events that pass no cancel
  // pointer cannot be cancelled even if named.
  if (cancel != nullptr && cancelled.count(name) != 0) *cancel = VARIANT_TRUE;
  if (onEvent) onEvent(line);
  return answer;
}

HRESULT RecordingBrowserEvents::StatusTextChange(IVPWebBrowser*, BSTR text) {
  return record("StatusTextChange", Text(text));
}

HRESULT RecordingBrowserEvents::ProgressChange(IVPWebBrowser*, LONG progress, LONG maximum) {
  return record("ProgressChange", std::to_string(progress) + " " + std::to_string(maximum));
}

HRESULT RecordingBrowserEvents::CommandStateChange(IVPWebBrowser*, LONG command, VARIANT_BOOL enabled) {
  return record("CommandStateChange", std::to_string(command) + " " + Flag(enabled));
}

HRESULT RecordingBrowserEvents::DownloadBegin(IVPWebBrowser*) { return record("DownloadBegin", ""); }

HRESULT RecordingBrowserEvents::DownloadComplete(IVPWebBrowser*) { return record("DownloadComplete", ""); }

HRESULT RecordingBrowserEvents::TitleChange(IVPWebBrowser*, BSTR title) { return record("TitleChange", Text(title)); }

HRESULT RecordingBrowserEvents::PropertyChange(IVPWebBrowser*, BSTR property) {
  return record("PropertyChange", Text(property));
}

HRESULT RecordingBrowserEvents::BeforeNavigate2(IVPWebBrowser*, IDispatch* frame, BSTR url, VARIANT* flags,
                                                VARIANT* targetFrame, VARIANT* postData, VARIANT* headers,
                                                VARIANT_BOOL* cancel) {
  return record("BeforeNavigate2", frameName(frame) + " " + Text(url) + " flags=" + Describe(flags) +
                                     " target=" + Describe(targetFrame) + " post=" + Describe(postData) +
                                     " headers=" + Describe(headers),
                cancel);
}

HRESULT RecordingBrowserEvents::NewWindow2(IVPWebBrowser*, IDispatch**, VARIANT_BOOL* cancel) {
  // The new-window out pointer is left untouched. Only the event name is recorded.
  return record("NewWindow2", "", cancel);
}

HRESULT RecordingBrowserEvents::NewWindow3(IVPWebBrowser*, IDispatch**, VARIANT_BOOL* cancel, DWORD flags,
                                           BSTR referrer, BSTR url) {
  // Flags print in decimal before the referrer and the URL.
  return record("NewWindow3", std::to_string(flags) + " " + Text(referrer) + " " + Text(url), cancel);
}

HRESULT RecordingBrowserEvents::NavigateComplete2(IVPWebBrowser*, IDispatch* frame, BSTR url) {
  return record("NavigateComplete2", frameName(frame) + " " + Text(url));
}

HRESULT RecordingBrowserEvents::DocumentComplete(IVPWebBrowser*, IDispatch* frame, BSTR url) {
  return record("DocumentComplete", frameName(frame) + " " + Text(url));
}

HRESULT RecordingBrowserEvents::OnQuit(IVPWebBrowser*) { return record("OnQuit", ""); }

HRESULT RecordingBrowserEvents::OnVisible(IVPWebBrowser*, VARIANT_BOOL visible) {
  return record("OnVisible", Flag(visible));
}

HRESULT RecordingBrowserEvents::OnToolBar(IVPWebBrowser*, VARIANT_BOOL shown) { return record("OnToolBar", Flag(shown)); }

HRESULT RecordingBrowserEvents::OnMenuBar(IVPWebBrowser*, VARIANT_BOOL shown) { return record("OnMenuBar", Flag(shown)); }

HRESULT RecordingBrowserEvents::OnStatusBar(IVPWebBrowser*, VARIANT_BOOL shown) {
  return record("OnStatusBar", Flag(shown));
}

HRESULT RecordingBrowserEvents::OnFullScreen(IVPWebBrowser*, VARIANT_BOOL fullScreen) {
  return record("OnFullScreen", Flag(fullScreen));
}

HRESULT RecordingBrowserEvents::OnTheaterMode(IVPWebBrowser*, VARIANT_BOOL theaterMode) {
  return record("OnTheaterMode", Flag(theaterMode));
}

HRESULT RecordingBrowserEvents::NavigateError(IVPWebBrowser*, IDispatch* frame, BSTR url, VARIANT* targetFrame,
                                              VARIANT* statusCode, VARIANT_BOOL* cancel) {
  // A status code held as VT_I4 prints as a plain number, e.g. "status=404".
  return record("NavigateError", frameName(frame) + " " + Text(url) + " target=" + Describe(targetFrame) +
                                   " status=" + Describe(statusCode),
                cancel);
}

std::vector<std::string> RecordingBrowserEvents::lines() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lines;
}

std::vector<std::string> RecordingBrowserEvents::linesOf(const std::set<std::string>& names) const {
  std::vector<std::string> chosen;
  // Filters a snapshot taken by lines(), so the lock is not held during the loop.
  for (const std::string& line : lines()) {
    // The event name is the text before the first space. A line with no arguments, such as
    // "DownloadBegin", is matched whole.
    if (names.count(line.substr(0, line.find(' '))) != 0) chosen.push_back(line);
  }
  return chosen;
}

std::vector<std::thread::id> RecordingBrowserEvents::threads() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_threads;
}

// releasedOn and the reference count are left as they are.
void RecordingBrowserEvents::clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lines.clear();
  m_threads.clear();
}

}  // namespace webpane_testing
