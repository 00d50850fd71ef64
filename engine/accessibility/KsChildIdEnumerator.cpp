/*
 * Hands a fixed list of child ids to COM clients as VT_I4 variants. A reference count decides
 * lifetime, and Release deletes the object when it reaches zero. Clones share the list through the
 * shared holder but keep their own position, so stepping one never moves another.
 */
#include "accessibility/KsChildIdEnumerator.h"

#include <new>

KsChildIdEnumerator::KsChildIdEnumerator(KsSharedHolder<std::vector<int>> ids, std::size_t position)
    : m_position(position), m_ids(std::move(ids)) {}

KsChildIdEnumerator* KsChildIdEnumerator::create(std::vector<int> ids) {
  return new (std::nothrow) KsChildIdEnumerator(KsSharedHolder<std::vector<int>>(std::move(ids)), 0);
}

HRESULT KsChildIdEnumerator::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IEnumVARIANT*>(this);
  AddRef();
  return S_OK;
}

ULONG KsChildIdEnumerator::AddRef() { return m_count.increment(); }

ULONG KsChildIdEnumerator::Release() {
  const ULONG left = m_count.decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT KsChildIdEnumerator::Next(ULONG count, VARIANT* values, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (count == 0) return S_OK;
  if (values == nullptr) return E_INVALIDARG;
  // Every slot is initialised, so slots past the end stay VT_EMPTY. For example, three ids at
  // position 1 and count 5 fill two slots, set fetched to 2, answer S_FALSE and leave the position
  // at 3.
  for (ULONG i = 0; i < count; ++i) VariantInit(&values[i]);
  const std::vector<int>& ids = *m_ids;
  ULONG filled = 0;
  while (filled < count && m_position < ids.size()) {
    values[filled].vt = VT_I4;
    values[filled].lVal = ids[m_position++];
    ++filled;
  }
  if (fetched != nullptr) *fetched = filled;
  return filled == count ? S_OK : S_FALSE;
}

HRESULT KsChildIdEnumerator::Skip(ULONG count) {
  const std::size_t left = m_ids->size() - m_position;
  // Passing the end parks the position at the end.
  if (count > left) {
    m_position = m_ids->size();
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT KsChildIdEnumerator::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT KsChildIdEnumerator::Clone(IEnumVARIANT** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = new (std::nothrow) KsChildIdEnumerator(m_ids, m_position);
  return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}
