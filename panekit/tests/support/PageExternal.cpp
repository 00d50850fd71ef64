/*
 * Gives the test's external object its COM side: QueryInterface hands out only IUnknown and
 * IVPWebBrowserExternal, name lookup maps only "webLog" to kWebLog, and each invoke of that ID
 * appends its argument list to calls and answers "pong" when a result sink is given.
 */
#include "support/PageExternal.h"

#include "com/ComErrors.h"

namespace panekit_testing {

HRESULT PageExternal::QueryInterface(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IVPWebBrowserExternal) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IVPWebBrowserExternal*>(this);
  AddRef();
  return S_OK;
}

HRESULT PageExternal::GetWebExternalId(std::u16string* name, DISPID* id) {
  if (*name != u"webLog") return DISP_E_UNKNOWNNAME;
  *id = kWebLog;
  return S_OK;
}

HRESULT PageExternal::InvokeWebExternal(IVPWebBrowser*, int, DISPID id, std::vector<std::u16string>* arguments,
                                        vp::IVPStringArgW* result) {
  if (id != kWebLog) return DISP_E_MEMBERNOTFOUND;
  calls.push_back(*arguments);
  if (result != nullptr) result->assign(u"pong", -1);
  return S_OK;
}

}  // namespace panekit_testing
