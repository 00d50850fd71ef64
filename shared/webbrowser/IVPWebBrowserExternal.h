#pragma once
// The host's object behind window.external: page script calls its members by name with string
// arguments; the browser looks each name up once and then calls it by dispatch id.

#include <string>
#include <vector>

#include "com/Dispatch.h"
#include "stringarg/IVPStringArgW.h"

class IVPWebBrowser;

inline constexpr IID IID_IVPWebBrowserExternal {
  0x7CB290BF, 0xB202, 0x4F2A, {0xBF, 0xBD, 0x87, 0xFE, 0xA6, 0xC3, 0x24, 0x9C}};

// The slot order is part of the interface.
class IVPWebBrowserExternal : public IUnknown {
 public:
  // S_OK with the id written when the name is known.
  virtual HRESULT GetWebExternalId(std::u16string* name, DISPID* id) = 0;
  // `browser` is null once the browser object is going away; `arguments` are in script order;
  // `result` is null when the script does not use a result. The HRESULT goes back to page script.
  virtual HRESULT InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id,
                                    std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) = 0;

 protected:
  ~IVPWebBrowserExternal() = default;
};
