/*
 * Answers the control's UI-handler questions with fixed replies and, when the external object is
 * enabled, acts as window.external for page script. GetIDsOfNames passes each name to the look-up
 * delegate. Invoke turns a method call's string arguments into a vector for the invoke delegate
 * and returns the text that delegate writes as a BSTR. A call is refused, with a logged warning,
 * at the first argument that is not a string, before the invoke delegate is asked. Until
 * setDelegates gives both delegates, both dispatch entries fail.
 */
#include "VPHostUIHandlerSink.h"

#include <utility>

#include "com/DispatchArguments.h"
#include "stringarg/VPStringArgW.h"
#include "vpbase/Logging.h"
#include "vpbase/StringUtil.h"

namespace {

constexpr DWORD kHostFlagsWithoutScrollBars = 0x4090C;
constexpr DWORD kHostFlagsWithScrollBars = 0x40984;

// Ids above this one are labelled as counted from it in the type-mismatch message.
constexpr DISPID kLabelThreshold = 1536;
constexpr DISPID kStartBase = 768;

// The reported parameter index is count - k, so with three arguments the first one read (k = 1)
// reports 2 and the last reports 0. An id of 1600 is shown as 64 past the threshold, and an id of
// 800 as 32 past kStartBase.
std::string TypeMismatchText(DISPID id, UINT parameterIndex) {
  const bool aboveThreshold = id > kLabelThreshold;
  return base::StringPrintf("Web external funtion %d(%s+%d) call failed, param %d type wrong.", static_cast<int>(id),
                            aboveThreshold ? "VT_SATRT" : "Start",
                            static_cast<int>(id - (aboveThreshold ? kLabelThreshold : kStartBase)),
                            static_cast<int>(parameterIndex));
}

}  // namespace

void VPHostUIHandlerSink::setDelegates(NameDelegate lookUp, InvokeDelegate invoke) {
  m_lookUp = std::move(lookUp);
  m_invoke = std::move(invoke);
}

HRESULT VPHostUIHandlerSink::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!m_lookUp) return E_FAIL;
  if (count > 0 && (names == nullptr || ids == nullptr)) return E_POINTER;
  // Every name is looked up, a null name as an empty string; the code returned is the last
  // look-up's, whatever the earlier ones gave.
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    std::u16string name = names[i] == nullptr ? std::u16string() : std::u16string(names[i]);
    result = m_lookUp(&name, &ids[i]);
  }
  return result;
}

HRESULT VPHostUIHandlerSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO*, UINT*) {
  HRESULT outcome = DISP_E_MEMBERNOTFOUND;
  // A property get is answered with true, yet the call still returns DISP_E_MEMBERNOTFOUND unless
  // it also asks for a method.
  if ((flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
    VariantClear(result);
    result->vt = VT_BOOL;
    result->boolVal = 1;
  }
  if ((flags & DISPATCH_METHOD) == 0) return outcome;

  std::vector<std::u16string> arguments;
  const UINT count = params == nullptr ? 0 : params->cArgs;
  for (UINT k = 1; k <= count; ++k) {
    const VARIANT* argument = winport::DispatchArgument(*params, k);
    if (argument == nullptr || argument->vt != VT_BSTR) {
      // Page script passed something that is not a string: say so in the log, never in a box.
      LOG(WARNING) << TypeMismatchText(id, count - k);
      return DISP_E_TYPEMISMATCH;
    }
    arguments.push_back(winport::BstrText(argument->bstrVal));
  }

  // The argument checks come first, so a type mismatch is reported even when no delegate is set.
  if (!m_invoke) return DISP_E_MEMBERNOTFOUND;
  // Without a result VARIANT the delegate gets no sink; with one, the text it wrote is returned as
  // a BSTR even when its code is a failure.
  if (result == nullptr) return m_invoke(id, &arguments, nullptr);
  std::u16string text;
  vp::VPStringArgW sink(text);
  outcome = m_invoke(id, &arguments, &sink);
  VariantClear(result);
  result->vt = VT_BSTR;
  result->bstrVal = winport::AllocBstr(text);
  return outcome;
}

HRESULT VPHostUIHandlerSink::ShowContextMenu(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT* result) {
  if (result != nullptr) *result = 0;
  return S_OK;
}

HRESULT VPHostUIHandlerSink::GetHostInfo(DWORD* flags, DWORD* doubleClick) {
  // The flag set depends only on setScrollBar; until that is called, the set without scroll bars
  // is used.
  if (flags != nullptr) *flags = m_scrollBar ? kHostFlagsWithScrollBars : kHostFlagsWithoutScrollBars;
  if (doubleClick != nullptr) *doubleClick = 0;
  return S_OK;
}

HRESULT VPHostUIHandlerSink::ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) { return S_OK; }

HRESULT VPHostUIHandlerSink::HideUI() { return S_OK; }

HRESULT VPHostUIHandlerSink::UpdateUI() { return S_OK; }

HRESULT VPHostUIHandlerSink::EnableModeless(VARIANT_BOOL) { return S_OK; }

HRESULT VPHostUIHandlerSink::OnDocWindowActivate(VARIANT_BOOL) { return S_OK; }

HRESULT VPHostUIHandlerSink::OnFrameWindowActivate(VARIANT_BOOL) { return S_OK; }

HRESULT VPHostUIHandlerSink::ResizeBorder(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) { return S_OK; }

HRESULT VPHostUIHandlerSink::TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) {
  return S_OK;
}

HRESULT VPHostUIHandlerSink::GetOptionKeyPath(BSTR*, DWORD) { return S_FALSE; }

HRESULT VPHostUIHandlerSink::GetDropTarget(IUnknown*, IUnknown**) { return S_FALSE; }

HRESULT VPHostUIHandlerSink::GetExternal(IDispatch** external) {
  if (external == nullptr) return E_POINTER;
  *external = nullptr;
  // When disabled, the page gets a null external with S_OK; when enabled, it gets this object with
  // one added reference, which the caller owns.
  if (m_externalEnabled) {
    *external = this;
    AddRef();
  }
  return S_OK;
}

HRESULT VPHostUIHandlerSink::TranslateUrl(DWORD, BSTR, BSTR*) { return S_FALSE; }

HRESULT VPHostUIHandlerSink::FilterDataObject(IUnknown*, IUnknown**) { return S_FALSE; }
