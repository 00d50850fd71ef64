#pragma once
// How a window hands an accessible object to a client that sent WM_GETOBJECT. The window's answer
// is a token: LresultFromObject keeps a reference to the object under a new positive token, and
// the client's ObjectFromLresult claims it once. Everything runs in one process, so the token
// stands in for Windows' marshalling. At most kMaxUnclaimedTokens wait; a new one releases the
// oldest. Any thread may call both.

#include "base/WinTypes.h"
#include "com/Unknown.h"

// The object's `iid` interface kept under a new token (a positive result); E_INVALIDARG for a null
// object, or the failure of its QueryInterface. `wParam` is not used.
LRESULT LresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object);
// The object kept under the token, as its `iid` interface with one reference for the caller; the
// token is used up either way. E_INVALIDARG for a null out pointer or a token that is not waiting.
HRESULT ObjectFromLresult(LRESULT token, REFIID iid, WPARAM wParam, void** object);

namespace winport {

constexpr int kMaxUnclaimedTokens = 16;

}  // namespace winport
