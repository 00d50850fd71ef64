#pragma once
// The class object webpane's class-object entry serves for IID_IVPWebBrowserFactory. It makes
// nothing: CreateBrowserObject always fails with E_NOTIMPL.

#include "WebpaneApi.h"
#include "com/ComRefCount.h"

class VPWebBrowserFactory final : public IVPWebBrowserFactory {
 public:
  VPWebBrowserFactory() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateBrowserObject(void** browser) override;

 private:
  winport::ComRefCount m_count;
};
