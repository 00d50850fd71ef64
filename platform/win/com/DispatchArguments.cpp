/*
 * Builds DISPPARAMS from typed values and reads arguments back out of one. Each add inserts at the
 * front, so after adding a then b the vector is [b, a] and rgvarg[0] is the last argument, as
 * DispatchArgument and DispGetParam expect.
 */
#include "com/DispatchArguments.h"

namespace winport {

DispatchArguments::~DispatchArguments() {
  for (VARIANT& value : m_lastFirst) VariantClear(&value);
}

// The VARIANT is copied bitwise, so the caller must not clear its own copy.
void DispatchArguments::add(const VARIANT& value) { m_lastFirst.insert(m_lastFirst.begin(), value); }

void DispatchArguments::addString(const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = AllocBstr(text);
  add(value);
}

void DispatchArguments::addLong(LONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  add(value);
}

void DispatchArguments::addBool(bool flag) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  add(value);
}

void DispatchArguments::addDispatch(IDispatch* object) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_DISPATCH;
  value.pdispVal = object;
  // The added reference belongs to the stored VARIANT, balancing the clear in the destructor.
  if (object != nullptr) object->AddRef();
  add(value);
}

void DispatchArguments::addReference(VARTYPE type, void* target) {
  VARIANT value;
  VariantInit(&value);
  value.vt = static_cast<VARTYPE>(type | VT_BYREF);
  value.byref = target;
  add(value);
}

DISPPARAMS* DispatchArguments::params() {
  // Rebuilt on every call because inserting moves the vector's storage; there are no named
  // arguments.
  m_params = DISPPARAMS {m_lastFirst.empty() ? nullptr : m_lastFirst.data(), nullptr, count(), 0};
  return &m_params;
}

VARIANT* DispatchArgument(const DISPPARAMS& params, UINT k) {
  if (k == 0 || k > params.cArgs || params.rgvarg == nullptr) return nullptr;
  return &params.rgvarg[params.cArgs - k];
}

}  // namespace winport

HRESULT DispGetParam(const DISPPARAMS* params, UINT position, VARTYPE type, VARIANT* result, UINT* argumentError) {
  if (result == nullptr) return E_INVALIDARG;
  VariantInit(result);
  if (params == nullptr || position >= params->cArgs || params->rgvarg == nullptr) return DISP_E_PARAMNOTFOUND;
  // With three arguments, position 0 maps to index 2, and that index is what goes into
  // argumentError.
  const UINT index = params->cArgs - 1 - position;
  const HRESULT converted = VariantChangeType(result, &params->rgvarg[index], 0, type);
  if (FAILED(converted) && argumentError != nullptr) *argumentError = index;
  return converted;
}
