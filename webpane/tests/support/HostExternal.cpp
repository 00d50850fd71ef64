#include "support/HostExternal.h"

#include "WebExternalNames.h"

namespace webpane_testing {

HRESULT HostExternal::QueryInterface(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IVPWebBrowserExternal) {
    *object = nullptr;
    // The out pointer is cleared before a refusal.
    return E_NOINTERFACE;
  }
  *object = static_cast<IVPWebBrowserExternal*>(this);
  // The caller gets its own reference, as COM requires of a successful QueryInterface.
  AddRef();
  return S_OK;
}

HRESULT HostExternal::GetWebExternalId(std::u16string* name, DISPID* id) {
  const int found = webpane::WebExternalId(name->c_str());
  // Unknown names, which the table marks with a negative id, are refused with DISP_E_UNKNOWNNAME.
  if (found < 0) return DISP_E_UNKNOWNNAME;
  *id = found;
  return S_OK;
}

HRESULT HostExternal::InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id,
                                        std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) {
  const HostCall call {browser, extraData, id, *arguments, result != nullptr, std::this_thread::get_id()};
  {
    // The lock covers only the append, so onCall runs unlocked and may call calls() itself.
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(call);
  }
  if (result != nullptr) result->assign(answer.c_str(), -1);
  if (onCall) onCall(call);
  return S_OK;
}

std::vector<HostCall> HostExternal::calls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  // Returns a copy, so a caller on another thread reads a snapshot while calls go on being added.
  return m_calls;
}

}  // namespace webpane_testing
