#pragma once
// One accessible interface as a COM object for MSAA clients: IAccessible (which also answers
// IUnknown and IDispatch, with late-bound calls by the accessibility DISPIDs) and IOleWindow. The
// bridge owns its interface and lives as long as its references; it never caches other bridges,
// so every navigation gives a new one. Once the object behind it is gone every IAccessible call
// answers E_FAIL and GetWindow E_UNEXPECTED. Lives on the user-interface thread.

#include <memory>

#include "accessibility/KsAccessibleInterface.h"
#include "com/ComRefCount.h"
#include "oleacc/OleAcc.h"

class KsAccessibleBridge final : public IAccessible, public IOleWindow {
 public:
  // IUnknown, shared by both interfaces.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch: no type information.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // Arguments in COM order: rgvarg[cArgs - 1] is the method's first parameter.
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  HRESULT get_accParent(IDispatch** parent) override;
  HRESULT get_accChildCount(LONG* count) override;
  HRESULT get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT get_accName(VARIANT child, BSTR* name) override;
  HRESULT get_accValue(VARIANT child, BSTR* value) override;
  HRESULT get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT get_accState(VARIANT child, VARIANT* state) override;
  HRESULT get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override;
  HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT get_accFocus(VARIANT* child) override;
  HRESULT get_accSelection(VARIANT* children) override;
  HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT accSelect(LONG flags, VARIANT child) override;
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT accDoDefaultAction(VARIANT child) override;
  HRESULT put_accName(VARIANT child, BSTR name) override;
  HRESULT put_accValue(VARIANT child, BSTR value) override;

  // IOleWindow: the native window of the object's frame window.
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;

 private:
  friend IAccessible* wrapAccessible(std::unique_ptr<KsAccessibleInterface> accessible);

  explicit KsAccessibleBridge(std::unique_ptr<KsAccessibleInterface> accessible);
  ~KsAccessibleBridge() = default;

  // The child id of a client's VARIANT: a value that converts to VT_I4 (not VT_EMPTY) within
  // 0..childCount, else E_INVALIDARG.
  HRESULT childIdOf(const VARIANT& child, int* id) const;
  HRESULT textOf(int kind, const VARIANT& child, BSTR* text) const;
  // The interface as a new bridge in the variant (VT_DISPATCH); VT_EMPTY for none.
  static void putInterface(std::unique_ptr<KsAccessibleInterface> accessible, VARIANT* value);
  // The child id in a late-bound call at `position`, or self when the call leaves it out.
  static HRESULT optionalChildArgument(const DISPPARAMS& params, UINT position, VARIANT* child, UINT* argumentError);
  HRESULT invokeLocation(const DISPPARAMS& params, UINT* argumentError);

  winport::ComRefCount m_count {0};
  std::unique_ptr<KsAccessibleInterface> m_accessible;
};

// The interface wrapped in a new bridge, with one reference for the caller; null for null.
IAccessible* wrapAccessible(std::unique_ptr<KsAccessibleInterface> accessible);
