#pragma once
// The child ids of a multiple selection as an IEnumVARIANT: VT_I4 values from a list that clones
// share. Lives on the user-interface thread.

#include <vector>

#include "com/ComRefCount.h"
#include "core/KsSharedHolder.h"
#include "oleacc/OleAcc.h"

class KsChildIdEnumerator final : public IEnumVARIANT {
 public:
  // With one reference for the caller.
  static KsChildIdEnumerator* create(std::vector<int> ids);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // Initialises `count` values, fills as many as remain; S_FALSE when fewer than asked.
  HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
  // S_FALSE, at the end, when that passes the end.
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** copy) override;

 private:
  KsChildIdEnumerator(KsSharedHolder<std::vector<int>> ids, std::size_t position);
  ~KsChildIdEnumerator() = default;

  winport::ComRefCount m_count;
  std::size_t m_position;
  KsSharedHolder<std::vector<int>> m_ids;
};
