#pragma once
// The arguments of one dispatch call. They are added first argument first and kept last first, as
// DISPPARAMS wants them; the object owns its VARIANTs and clears them when it goes.

#include <string>
#include <vector>

#include "com/Dispatch.h"

namespace winport {

class DispatchArguments {
 public:
  DispatchArguments() = default;
  ~DispatchArguments();
  DispatchArguments(const DispatchArguments&) = delete;
  DispatchArguments& operator=(const DispatchArguments&) = delete;

  // Takes over what the value owns.
  void add(const VARIANT& value);
  void addString(const std::u16string& text);
  void addLong(LONG value);
  void addBool(bool value);
  // Adds a reference to the object.
  void addDispatch(IDispatch* object);
  // By-reference arguments point at storage the caller keeps alive for the call.
  void addReference(VARTYPE type, void* target);

  UINT count() const { return static_cast<UINT>(m_lastFirst.size()); }
  // Valid until the next add.
  DISPPARAMS* params();

 private:
  std::vector<VARIANT> m_lastFirst;
  DISPPARAMS m_params {};
};

// The k-th argument of a call (counting from 1, first argument first); null when there are fewer.
VARIANT* DispatchArgument(const DISPPARAMS& params, UINT k);

}  // namespace winport

// The argument at `position` (counting from 0, first argument first) converted to `type` into
// `result` (see VariantChangeType). DISP_E_PARAMNOTFOUND when the call has fewer arguments;
// a conversion that fails stores the argument's index in rgvarg in `argumentError`.
HRESULT DispGetParam(const DISPPARAMS* params, UINT position, VARTYPE type, VARIANT* result, UINT* argumentError);
