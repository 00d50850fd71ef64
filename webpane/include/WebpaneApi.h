#pragma once
// The exports of libwebpane.so and the class-object interface its class-object entry serves.

#include "com/Unknown.h"

inline constexpr IID IID_IVPWebBrowserFactory {
  0x1FFE590A, 0xC030, 0x4667, {0x96, 0x90, 0xDB, 0x34, 0x4B, 0x9C, 0x70, 0xBB}};

// The slot order is part of the interface; the virtual destructor follows CreateBrowserObject.
class IVPWebBrowserFactory : public IUnknown {
 public:
  virtual HRESULT CreateBrowserObject(void** browser) = 0;
  virtual ~IVPWebBrowserFactory() = default;
};

extern "C" {

// IID_IVPWebBrowser: a new browser in `*browser` (own thread when the low byte of `flags` is not 0),
// S_OK; any other id: null and E_NOINTERFACE.
HRESULT webpane_create_browser(const IID* iid, void** browser, int flags);
// The class id is not read. IID_IVPWebBrowser: a browser without own thread; IID_IVPWebBrowserFactory:
// the factory; any other id: E_FAIL.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
// Always S_OK.
HRESULT DllCanUnloadNow();
// The dispatch id of a page-script member name, or -1.
int webpane_get_web_external_id(const WCHAR* name);
}
