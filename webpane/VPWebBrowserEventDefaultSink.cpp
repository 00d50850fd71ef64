/*
 * Receives the control's browser events as IDispatch::Invoke calls and passes each known one to
 * the advised IWebBrowserEvent target, with typed values read through EventArguments. A
 * command-state event also tells the owner, through IVPWebBrowserCallBack, whether back or forward
 * is enabled. Each delivery counts as a host call in HostCallDepth. The target is held for the
 * length of the call, so a handler that removes the target cannot free it mid-call. Unknown ids,
 * and calls with no target or no params, are answered S_OK.
 */
#include "VPWebBrowserEventDefaultSink.h"

#include "com/DispatchArguments.h"

namespace {

// Dispatch ids of the browser events.
constexpr DISPID kStatusTextChange = 102;
constexpr DISPID kDownloadComplete = 104;
constexpr DISPID kCommandStateChange = 105;
constexpr DISPID kDownloadBegin = 106;
constexpr DISPID kProgressChange = 108;
constexpr DISPID kPropertyChange = 112;
constexpr DISPID kTitleChange = 113;
constexpr DISPID kBeforeNavigate2 = 250;
constexpr DISPID kNewWindow2 = 251;
constexpr DISPID kNavigateComplete2 = 252;
constexpr DISPID kOnQuit = 253;
constexpr DISPID kOnVisible = 254;
constexpr DISPID kOnToolBar = 255;
constexpr DISPID kOnMenuBar = 256;
constexpr DISPID kOnStatusBar = 257;
constexpr DISPID kOnFullScreen = 258;
constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kOnTheaterMode = 260;
constexpr DISPID kNavigateError = 271;
constexpr DISPID kNewWindow3 = 273;

// Command numbers carried by the command-state event.
constexpr LONG kCommandNavigateForward = 1;
constexpr LONG kCommandNavigateBack = 2;

// Readers of one argument. The control packs each event the same way; a value of another shape
// reads as null or zero rather than as memory it does not point at.
class EventArguments {
 public:
  explicit EventArguments(const DISPPARAMS& params) : m_params(params) {}

  // Each event checks this before its reads: an event missing arguments it needs is refused with
  // DISP_E_BADPARAMCOUNT before any element is touched.
  bool has(UINT count) const { return m_params.cArgs >= count && m_params.rgvarg != nullptr; }

  VARIANT* element(UINT k) const { return winport::DispatchArgument(m_params, k); }

  // A string, by value or through a by-reference VARIANT that holds one.
  BSTR text(UINT k) const {
    const VARIANT* value = element(k);
    // Only one level of by-reference VARIANT is unwrapped before the string tests.
    if (value->vt == (VT_VARIANT | VT_BYREF) && value->pvarVal != nullptr) value = value->pvarVal;
    if (value->vt == VT_BSTR) return value->bstrVal;
    // The BSTR is borrowed from the VARIANT, not copied.
    if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal != nullptr) return *value->pbstrVal;
    return nullptr;
  }
  LONG number(UINT k) const {
    const VARIANT* value = element(k);
    // Four integer types share the lVal read; any other type, for example VT_R8, gives 0.
    return value->vt == VT_I4 || value->vt == VT_UI4 || value->vt == VT_INT || value->vt == VT_UINT ? value->lVal : 0;
  }
  VARIANT_BOOL flag(UINT k) const {
    const VARIANT* value = element(k);
    return value->vt == VT_BOOL ? value->boolVal : VARIANT_FALSE;
  }
  VARIANT_BOOL* flagReference(UINT k) const {
    const VARIANT* value = element(k);
    // A handler can write back only through a by-reference bool; any other shape gives null.
    return value->vt == (VT_BOOL | VT_BYREF) ? value->pboolVal : nullptr;
  }
  IDispatch* object(UINT k) const {
    const VARIANT* value = element(k);
    return value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
  }
  IDispatch** objectReference(UINT k) const {
    const VARIANT* value = element(k);
    return value->vt == (VT_DISPATCH | VT_BYREF) ? value->ppdispVal : nullptr;
  }

 private:
  // A reference to the caller's DISPPARAMS, so an EventArguments must not outlive the Invoke call
  // that made it.
  const DISPPARAMS& m_params;
};

}  // namespace

// Clearing the target releases the reference setTarget took.
VPWebBrowserEventDefaultSink::~VPWebBrowserEventDefaultSink() { setTarget(nullptr); }

HRESULT VPWebBrowserEventDefaultSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Any other id gets E_NOINTERFACE and a null out pointer.
  if (iid != IID_IUnknown && iid != IID_IDispatch) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG VPWebBrowserEventDefaultSink::AddRef() { return m_count.increment(); }

ULONG VPWebBrowserEventDefaultSink::Release() {
  // The owner's reference keeps the embedded object from ever reaching 0 while it lives; should
  // it get there, the target is all the object has to give back.
  const ULONG left = m_count.decrement();
  // At zero the object is not deleted; only the target is released.
  if (left == 0) setTarget(nullptr);
  return left;
}

HRESULT VPWebBrowserEventDefaultSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

HRESULT VPWebBrowserEventDefaultSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

// Answers S_OK without writing any id.
HRESULT VPWebBrowserEventDefaultSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return S_OK; }

void VPWebBrowserEventDefaultSink::setTarget(IWebBrowserEvent* target) {
  // The new target gains its reference before the old one is released, so setting the same target
  // again never drops its count to zero between the two steps.
  if (target != nullptr) target->AddRef();
  IWebBrowserEvent* old = m_target;
  m_target = target;
  if (old != nullptr) old->Release();
}

HRESULT VPWebBrowserEventDefaultSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                             UINT*) {
  // With no target or no params, the event is dropped with S_OK.
  if (m_target == nullptr || params == nullptr) return S_OK;
  // A null m_hostCalls counts nothing; otherwise a browser release asked for during the handler
  // waits until this scope ends.
  const HostCallDepth::Scope inHost(m_hostCalls);
  // The target may drop itself (unadvise) while it handles the event.
  IWebBrowserEvent* target = m_target;
  // This local reference keeps the target alive if the handler removes it and setTarget releases
  // the sink's own reference.
  target->AddRef();
  const HRESULT result = dispatchEvent(id, *params);
  target->Release();
  return result;
}

HRESULT VPWebBrowserEventDefaultSink::dispatchEvent(DISPID id, const DISPPARAMS& params) {
  // Read again here; it is the target Invoke has just held.
  IWebBrowserEvent* const target = m_target;
  const EventArguments a(params);
  // webpane never hands the host a browser object with an event.
  IVPWebBrowser* const browser = nullptr;
  // Each case first checks the argument count its reads need; DownloadBegin, DownloadComplete and
  // OnQuit read none.
  switch (id) {
    case kStatusTextChange:
      if (!a.has(1)) return DISP_E_BADPARAMCOUNT;
      return target->StatusTextChange(browser, a.text(1));
    case kProgressChange:
      if (!a.has(2)) return DISP_E_BADPARAMCOUNT;
      return target->ProgressChange(browser, a.number(1), a.number(2));
    case kCommandStateChange: {
      if (!a.has(2)) return DISP_E_BADPARAMCOUNT;
      // Example: command 2 with VARIANT_TRUE calls SetBackEnabled(true) before the target hears
      // the event; a command other than 1 or 2 reaches only the target.
      const LONG command = a.number(1);
      const VARIANT_BOOL enabled = a.flag(2);
      if (m_owner != nullptr) {
        if (command == kCommandNavigateBack) m_owner->SetBackEnabled(enabled != 0);
        if (command == kCommandNavigateForward) m_owner->SetForwardEnabled(enabled != 0);
      }
      return target->CommandStateChange(browser, command, enabled);
    }
    case kDownloadBegin: return target->DownloadBegin(browser);
    case kDownloadComplete: return target->DownloadComplete(browser);
    case kTitleChange:
      if (!a.has(1)) return DISP_E_BADPARAMCOUNT;
      return target->TitleChange(browser, a.text(1));
    case kPropertyChange:
      if (!a.has(1)) return DISP_E_BADPARAMCOUNT;
      return target->PropertyChange(browser, a.text(1));
    case kBeforeNavigate2:
      if (!a.has(7)) return DISP_E_BADPARAMCOUNT;
      // Elements 3 to 6 are passed on as raw VARIANTs, with no type check.
      return target->BeforeNavigate2(browser, a.object(1), a.text(2), a.element(3), a.element(4), a.element(5),
                                     a.element(6), a.flagReference(7));
    case kNewWindow2:
      if (!a.has(2)) return DISP_E_BADPARAMCOUNT;
      return target->NewWindow2(browser, a.objectReference(1), a.flagReference(2));
    case kNewWindow3:
      if (!a.has(5)) return DISP_E_BADPARAMCOUNT;
      // Element 3 is read as a LONG and passed on as a DWORD.
      return target->NewWindow3(browser, a.objectReference(1), a.flagReference(2), static_cast<DWORD>(a.number(3)),
                                a.text(4), a.text(5));
    case kNavigateComplete2:
      if (!a.has(2)) return DISP_E_BADPARAMCOUNT;
      return target->NavigateComplete2(browser, a.object(1), a.text(2));
    case kDocumentComplete:
      if (!a.has(2)) return DISP_E_BADPARAMCOUNT;
      return target->DocumentComplete(browser, a.object(1), a.text(2));
    case kOnQuit: return target->OnQuit(browser);
    case kOnVisible:
    case kOnToolBar:
    case kOnMenuBar:
    case kOnStatusBar:
    case kOnFullScreen:
    case kOnTheaterMode: {
      // The six view-flag events share one check and one read; a value that is not a bool reads as
      // VARIANT_FALSE.
      if (!a.has(1)) return DISP_E_BADPARAMCOUNT;
      const VARIANT_BOOL value = a.flag(1);
      if (id == kOnVisible) return target->OnVisible(browser, value);
      if (id == kOnToolBar) return target->OnToolBar(browser, value);
      if (id == kOnMenuBar) return target->OnMenuBar(browser, value);
      if (id == kOnStatusBar) return target->OnStatusBar(browser, value);
      if (id == kOnFullScreen) return target->OnFullScreen(browser, value);
      return target->OnTheaterMode(browser, value);
    }
    case kNavigateError:
      if (!a.has(5)) return DISP_E_BADPARAMCOUNT;
      return target->NavigateError(browser, a.object(1), a.text(2), a.element(3), a.element(4), a.flagReference(5));
    // Ids with no case return S_OK without reaching the target.
    default: return S_OK;
  }
}
