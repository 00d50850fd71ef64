#pragma once
// The dispatch object advised on the control's browser events: it turns each dispatch call into the
// matching operation of the host's IWebBrowserEvent, and records from the command-state event
// whether the history can go back or forward. Embedded in the browser implementation, whose own
// reference is never given up; runs on the thread that owns the control. Each event counts as a
// call into the host, so that a browser released inside it (and this object with it) lives on
// until the control is done with the event.

#include "HostCallDepth.h"
#include "com/ComRefCount.h"
#include "com/Dispatch.h"
#include "webbrowser/IWebBrowserEvent.h"
#include "IVPWebBrowserCallBack.h"

class VPWebBrowserEventDefaultSink final : public IDispatch {
 public:
  VPWebBrowserEventDefaultSink() = default;
  ~VPWebBrowserEventDefaultSink();
  VPWebBrowserEventDefaultSink(const VPWebBrowserEventDefaultSink&) = delete;
  VPWebBrowserEventDefaultSink& operator=(const VPWebBrowserEventDefaultSink&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  // A reference is added to the new target and the old one released.
  void setTarget(IWebBrowserEvent* target);
  IWebBrowserEvent* target() const { return m_target; }
  void setOwner(IVPWebBrowserCallBack* owner) { m_owner = owner; }
  // The owner's count of calls into the host; null counts nothing.
  void setHostCalls(HostCallDepth* calls) { m_hostCalls = calls; }
  DWORD cookie() const { return m_cookie; }
  void setCookie(DWORD cookie) { m_cookie = cookie; }

 private:
  HRESULT dispatchEvent(DISPID id, const DISPPARAMS& params);

  winport::ComRefCount m_count;
  DWORD m_cookie = 0;
  IWebBrowserEvent* m_target = nullptr;
  IVPWebBrowserCallBack* m_owner = nullptr;
  HostCallDepth* m_hostCalls = nullptr;
};
