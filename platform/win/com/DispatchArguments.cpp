#include "com/DispatchArguments.h"

namespace winport {

DispatchArguments::~DispatchArguments() {
  for (VARIANT& value : m_lastFirst) VariantClear(&value);
}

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
  m_params = DISPPARAMS {m_lastFirst.empty() ? nullptr : m_lastFirst.data(), nullptr, count(), 0};
  return &m_params;
}

VARIANT* DispatchArgument(const DISPPARAMS& params, UINT k) {
  if (k == 0 || k > params.cArgs || params.rgvarg == nullptr) return nullptr;
  return &params.rgvarg[params.cArgs - k];
}

}  // namespace winport
