#pragma once
// A host's window.external object for the tests: it writes down each name looked up and each call
// (its id and its arguments, strings as "s:text", other values as "vt<type>"), and answers with the
// text and result the test chooses.

#include <set>
#include <string>
#include <vector>

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

namespace webcontrol_testing {

struct ExternalCall {
  DISPID id;
  std::vector<std::string> arguments;
  bool hadResult;
};

class RecordingExternal final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  // Kept by its test: the count never frees it.
  ULONG Release() override { return m_count.decrement(); }
  ULONG references() const { return m_count.value(); }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // "getCookie" is 770; other names 1000 and up in the order first asked; names in `unknown` fail.
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  std::vector<std::string> lookUps;
  std::vector<ExternalCall> calls;
  std::set<std::string> unknown;
  std::u16string answer = u"answer";
  HRESULT outcome = S_OK;

 private:
  winport::ComRefCount m_count;
  std::vector<std::string> m_assigned;
};

}  // namespace webcontrol_testing
