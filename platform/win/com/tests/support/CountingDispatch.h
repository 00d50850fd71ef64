#pragma once
// A dispatch object for the tests of the COM layer and of what is built on it (an event sink that
// tells when a control lets go of it): it counts its references, records the calls it gets, and
// can run a test's code inside a call.

#include <functional>
#include <vector>

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

namespace com_testing {

class CountingDispatch final : public IDispatch {
 public:
  // Answers IUnknown and IDispatch, and `extra` when it is not IID_NULL.
  explicit CountingDispatch(const IID& extra = IID_NULL) : m_extra(extra) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || (m_extra != IID_NULL && iid == m_extra)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return m_count.increment(); }
  // The test owns the object on its stack: the count never frees it.
  ULONG Release() override { return m_count.decrement(); }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    invoked.push_back(id);
    if (onInvoke) onInvoke(id);
    return S_OK;
  }

  ULONG references() const { return m_count.value(); }

  std::vector<DISPID> invoked;
  std::function<void(DISPID)> onInvoke;

 private:
  winport::ComRefCount m_count;
  const IID m_extra;
};

}  // namespace com_testing
