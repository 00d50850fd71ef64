/*
 * Stands in for window.external in a page under test. GetIDsOfNames records every name asked for
 * and gives each one an id. Invoke records each call with its arguments, then answers with
 * `answer` and returns `outcome`. A call's id leads back to its name: 770 is getCookie, and 1000
 * plus n is the n-th other distinct name first looked up, counting from 0.
 */
#include "support/RecordingExternal.h"

#include <algorithm>

#include "com/DispatchArguments.h"
#include "kernel/TextConversion.h"

namespace webcontrol_testing {

HRESULT RecordingExternal::QueryInterface(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IDispatch) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT RecordingExternal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    const std::string name = winport::Utf16ToUtf8(names[i]);
    lookUps.push_back(name);
    // A name in `unknown` fails on its own: the other names in the same request still get ids, but
    // the whole call returns DISP_E_UNKNOWNNAME.
    if (unknown.count(name) != 0) {
      ids[i] = DISPID_UNKNOWN;
      result = DISP_E_UNKNOWNNAME;
      continue;
    }
    if (name == "getCookie") {
      ids[i] = 770;
      continue;
    }
    // An id is given on a name's first request and then kept, so asking for "a", then "b", then
    // "a" again gives 1000, 1001, 1000.
    auto known = std::find(m_assigned.begin(), m_assigned.end(), name);
    if (known == m_assigned.end()) known = m_assigned.insert(m_assigned.end(), name);
    ids[i] = 1000 + static_cast<DISPID>(known - m_assigned.begin());
  }
  return result;
}

HRESULT RecordingExternal::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                  UINT*) {
  ExternalCall call {id, {}, result != nullptr};
  for (UINT k = 1; k <= params->cArgs; ++k) {
    const VARIANT* argument = winport::DispatchArgument(*params, k);
    call.arguments.push_back(argument->vt == VT_BSTR ? "s:" + winport::Utf16ToUtf8(winport::BstrText(argument->bstrVal))
                                                     : "vt" + std::to_string(argument->vt));
  }
  calls.push_back(call);
  // A BSTR of `answer` replaces the old value only when the caller asked for a result. The call is
  // logged whatever `outcome` is.
  if (result != nullptr) {
    VariantClear(result);
    result->vt = VT_BSTR;
    result->bstrVal = winport::AllocBstr(answer);
  }
  return outcome;
}

}  // namespace webcontrol_testing
