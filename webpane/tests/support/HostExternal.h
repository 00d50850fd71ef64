#pragma once
// A host's external object for the tests: it answers names from webpane's table, writes down every
// call (browser, extra data, id, arguments, whether a result sink came) and answers with the
// text the test chooses.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com/ComRefCount.h"
#include "webbrowser/IVPWebBrowserExternal.h"

namespace webpane_testing {

struct HostCall {
  IVPWebBrowser* browser;
  int extraData;
  DISPID id;
  std::vector<std::u16string> arguments;
  bool hadResult;
  std::thread::id thread;
};

class HostExternal final : public IVPWebBrowserExternal {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  // Kept by its test: the count never frees it.
  ULONG Release() override { return m_count.decrement(); }
  ULONG references() const { return m_count.value(); }

  HRESULT GetWebExternalId(std::u16string* name, DISPID* id) override;
  HRESULT InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id, std::vector<std::u16string>* arguments,
                            vp::IVPStringArgW* result) override;

  std::vector<HostCall> calls() const;
  std::u16string answer = u"answered";
  // Runs after a call is written down (and answered), with the call.
  std::function<void(const HostCall&)> onCall;

 private:
  winport::ComRefCount m_count;
  mutable std::mutex m_lock;
  std::vector<HostCall> m_calls;
};

}  // namespace webpane_testing
