#pragma once
// A host's event sink for the tests: it writes each event as one line (its name, then its
// arguments), notes the thread it came on, and cancels the events a test names.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "com/ComRefCount.h"
#include "webbrowser/IWebBrowserEvent.h"

namespace webpane_testing {

// "empty", "null", 'text', a number, "true"/"false", "bytes:<text>" for a byte array; a
// by-reference VARIANT shows what it points at.
std::string Describe(const VARIANT* value);

class RecordingBrowserEvents final : public IWebBrowserEvent {
 public:
  RecordingBrowserEvents() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  // Tests keep the object on their stack or in a fixture: the count never frees it.
  ULONG Release() override;
  ULONG references() const { return m_count.value(); }

  HRESULT StatusTextChange(IVPWebBrowser* browser, BSTR text) override;
  HRESULT ProgressChange(IVPWebBrowser* browser, LONG progress, LONG maximum) override;
  HRESULT CommandStateChange(IVPWebBrowser* browser, LONG command, VARIANT_BOOL enabled) override;
  HRESULT DownloadBegin(IVPWebBrowser* browser) override;
  HRESULT DownloadComplete(IVPWebBrowser* browser) override;
  HRESULT TitleChange(IVPWebBrowser* browser, BSTR title) override;
  HRESULT PropertyChange(IVPWebBrowser* browser, BSTR property) override;
  HRESULT BeforeNavigate2(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* flags, VARIANT* targetFrame,
                          VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT NewWindow2(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel) override;
  HRESULT NewWindow3(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel, DWORD flags, BSTR referrer,
                     BSTR url) override;
  HRESULT NavigateComplete2(IVPWebBrowser* browser, IDispatch* frame, BSTR url) override;
  HRESULT DocumentComplete(IVPWebBrowser* browser, IDispatch* frame, BSTR url) override;
  HRESULT OnQuit(IVPWebBrowser* browser) override;
  HRESULT OnVisible(IVPWebBrowser* browser, VARIANT_BOOL visible) override;
  HRESULT OnToolBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnMenuBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnStatusBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnFullScreen(IVPWebBrowser* browser, VARIANT_BOOL fullScreen) override;
  HRESULT OnTheaterMode(IVPWebBrowser* browser, VARIANT_BOOL theaterMode) override;
  HRESULT NavigateError(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* targetFrame, VARIANT* statusCode,
                        VARIANT_BOOL* cancel) override;

  std::vector<std::string> lines() const;
  // The lines whose event name is one of `names`, in order.
  std::vector<std::string> linesOf(const std::set<std::string>& names) const;
  std::vector<std::thread::id> threads() const;
  // The thread of the latest Release.
  std::thread::id releasedOn() const;
  void clear();

  // Frames equal to this one print as "top", other frames as "frame", none as "null".
  IDispatch* topFrame = nullptr;
  // Events of these names get their cancel flag set.
  std::set<std::string> cancelled;
  // Every event except those of browser-less stubs returns this.
  HRESULT answer = S_OK;
  // Runs after an event is recorded, with its line.
  std::function<void(const std::string&)> onEvent;

 private:
  HRESULT record(const std::string& name, const std::string& arguments, VARIANT_BOOL* cancel = nullptr);
  std::string frameName(IDispatch* frame) const;

  winport::ComRefCount m_count;
  mutable std::mutex m_lock;
  std::vector<std::string> m_lines;
  std::vector<std::thread::id> m_threads;
  std::thread::id m_releasedOn;
};

}  // namespace webpane_testing
