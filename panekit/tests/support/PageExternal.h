#pragma once
// A host's external object for the web window tests: "webLog" is its one member; every call is
// written down with its arguments and answered with "pong". Kept by its test: the count never
// frees it.

#include <string>
#include <vector>

#include "com/ComRefCount.h"
#include "webbrowser/IVPWebBrowserExternal.h"

namespace panekit_testing {

class PageExternal final : public IVPWebBrowserExternal {
 public:
  static constexpr DISPID kWebLog = 7;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  ULONG Release() override { return m_count.decrement(); }
  ULONG references() const { return m_count.value(); }

  HRESULT GetWebExternalId(std::u16string* name, DISPID* id) override;
  HRESULT InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id, std::vector<std::u16string>* arguments,
                            vp::IVPStringArgW* result) override;

  std::vector<std::vector<std::u16string>> calls;

 private:
  winport::ComRefCount m_count {0};
};

}  // namespace panekit_testing
