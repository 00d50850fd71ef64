// The four exports of libwebpane.so. No exception leaves them.

#include <new>

#include "VPWebBrowser.h"
#include "VPWebBrowserFactory.h"
#include "WebExternalNames.h"
#include "WebpaneApi.h"
#include "exportguard/ExportGuard.h"
#include "vpbase/Logging.h"

namespace {

// Only the low byte of flags is tested: 1 or 255 ask for an own thread, while 0 or 256 do not.
constexpr int kOwnThreadMask = 0xFF;

void LogFailure(const std::string& line) { LOG(ERROR) << line; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT webpane_create_browser(const IID* iid, void** browser, int flags) {
  // This is checked first, so that *browser is cleared on every later refusal, the wrong interface
  // included.
  if (browser == nullptr) return E_POINTER;
  *browser = nullptr;
  if (iid == nullptr || *iid != IID_IVPWebBrowser) return E_NOINTERFACE;
  // The body runs under the guard, with E_OUTOFMEMORY as its fallback result and LogFailure for
  // the message.
  return ks_export::Guarded("webpane_create_browser", E_OUTOFMEMORY, LogFailure, [&] {
    // Only the low byte asks for an own thread: flags 256 make a browser without one.
    VPWebBrowser* made = VPWebBrowser::Create((flags & kOwnThreadMask) != 0);
    if (made == nullptr) return E_FAIL;  // the browser thread cannot run (logged)
    *browser = static_cast<IVPWebBrowser*>(made);
    return S_OK;
  });
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The class id is never read; a browser request goes through webpane_create_browser with flags
  // 0, so it never gets an own thread.
  if (iid == IID_IVPWebBrowser) return webpane_create_browser(&iid, object, 0);
  if (iid != IID_IVPWebBrowserFactory) return E_FAIL;
  return ks_export::Guarded("DllGetClassObject", E_OUTOFMEMORY, LogFailure, [&] {
    auto* factory = new VPWebBrowserFactory();
    // QueryInterface gives the caller its own reference, and Release then drops the creation
    // reference: on success the caller holds the only one, and on failure the factory goes.
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
  });
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_OK; }

__attribute__((visibility("default"))) int webpane_get_web_external_id(const WCHAR* name) {
  return ks_export::Guarded("webpane_get_web_external_id", -1, LogFailure,
                            [&] { return webpane::WebExternalId(name); });
}

}  // extern "C"
