/*
 * Fires each browser event on the connection point by building its DISPPARAMS with
 * winport::DispatchArguments. Values the sinks get by reference live in HeldValue objects or
 * locals of the firing function, so they stay valid for the whole fire call and are freed when it
 * returns. The events that can be cancelled give the sinks one shared VARIANT_BOOL and report
 * whether it was set.
 */
#include "BrowserEvents.h"

#include <cstring>

#include "QtText.h"
#include "WebBrowser2.h"
#include "com/DispatchArguments.h"

namespace webcontrol {

namespace {

// A VARIANT the control owns for the length of one event.
class HeldValue {
 public:
  // Starts as VT_EMPTY, which is also what the other constructors leave when they have nothing to
  // hold.
  HeldValue() { VariantInit(&m_value); }
  explicit HeldValue(const QString& text) : HeldValue() {
    m_value.vt = VT_BSTR;
    // The BSTR belongs to this holder and is freed by VariantClear in the destructor.
    m_value.bstrVal = ToBstr(text);
  }
  explicit HeldValue(LONG number) : HeldValue() {
    m_value.vt = VT_I4;
    m_value.lVal = number;
  }
  explicit HeldValue(const QByteArray& bytes) : HeldValue() {
    // Empty post data stays VT_EMPTY rather than a zero-length array; so does a failed array
    // allocation.
    if (bytes.isEmpty()) return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (array == nullptr) return;
    // A byte vector with lower bound 0 has exactly bytes.size() elements, so the copy fills it.
    std::memcpy(array->pvData, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    m_value.vt = VT_ARRAY | VT_UI1;
    m_value.parray = array;
  }
  // Frees whatever the VARIANT holds: a BSTR, a SAFEARRAY, or nothing for numbers and empty
  // values.
  ~HeldValue() { VariantClear(&m_value); }
  HeldValue(const HeldValue&) = delete;
  // A copy would free the same BSTR or array a second time.
  HeldValue& operator=(const HeldValue&) = delete;

  VARIANT* get() { return &m_value; }

 private:
  VARIANT m_value;
};

// An empty text is passed as an empty VARIANT.
HeldValue* TextOrEmpty(const QString& text, HeldValue& storage, HeldValue& empty) {
  // Both holders exist either way; this only picks which one the sink sees, so an empty target
  // frame arrives as VT_EMPTY instead of an empty BSTR.
  return text.isEmpty() ? &empty : &storage;
}

}  // namespace

bool BrowserEvents::beforeNavigate2(IDispatch* frame, const QString& url, LONG flags, const QString& targetFrame,
                                    const QByteArray& postData, const QString& headers) {
  HeldValue urlValue(url);
  HeldValue flagsValue(flags);
  HeldValue targetValue(targetFrame);
  HeldValue postValue(postData);
  HeldValue headersValue(headers);
  HeldValue empty;
  // Sinks receive its address, so the value left after the last sink wrote is what the method
  // returns.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  winport::DispatchArguments arguments;
  arguments.addDispatch(frame);
  // Arguments go in the event's parameter order: frame, URL, flags, target frame, post data,
  // headers, cancel.
  arguments.addReference(VT_VARIANT, urlValue.get());
  arguments.addReference(VT_VARIANT, flagsValue.get());
  arguments.addReference(VT_VARIANT, TextOrEmpty(targetFrame, targetValue, empty)->get());
  arguments.addReference(VT_VARIANT, postValue.get());
  arguments.addReference(VT_VARIANT, TextOrEmpty(headers, headersValue, empty)->get());
  arguments.addReference(VT_BOOL, &cancel);
  m_point.fire(DISPID_BEFORENAVIGATE2, arguments.params());
  return cancel != VARIANT_FALSE;
}

bool BrowserEvents::navigateError(IDispatch* frame, const QString& url, const QString& targetFrame, LONG status) {
  HeldValue urlValue(url);
  HeldValue targetValue(targetFrame);
  // The status code travels as a VT_I4 VARIANT by reference, like the flags of beforeNavigate2.
  HeldValue statusValue(status);
  HeldValue empty;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  winport::DispatchArguments arguments;
  arguments.addDispatch(frame);
  arguments.addReference(VT_VARIANT, urlValue.get());
  arguments.addReference(VT_VARIANT, TextOrEmpty(targetFrame, targetValue, empty)->get());
  arguments.addReference(VT_VARIANT, statusValue.get());
  arguments.addReference(VT_BOOL, &cancel);
  m_point.fire(DISPID_NAVIGATEERROR, arguments.params());
  return cancel != VARIANT_FALSE;
}

void BrowserEvents::newWindow(const QString& referrer, const QString& url) {
  // A sink may let go of the control in the first event: it lives on for the second.
  m_point.AddRef();
  IDispatch* offered = nullptr;
  // offered and cancel are shared by both events, so what a NewWindow2 sink set is what NewWindow3
  // sinks see.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  {
    winport::DispatchArguments arguments;
    arguments.addReference(VT_DISPATCH, &offered);
    arguments.addReference(VT_BOOL, &cancel);
    m_point.fire(DISPID_NEWWINDOW2, arguments.params());
  }
  {
    winport::DispatchArguments arguments;
    arguments.addReference(VT_DISPATCH, &offered);
    arguments.addReference(VT_BOOL, &cancel);
    // The flags argument is VT_UI4 with value 0, passed by value, unlike the by-reference
    // arguments before it.
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_UI4;
    flags.ulVal = 0;
    arguments.add(flags);
    arguments.addString(ToU16(referrer));
    arguments.addString(ToU16(url));
    m_point.fire(DISPID_NEWWINDOW3, arguments.params());
  }
  // No window opens: a browser a sink offered for it is given back.
  if (offered != nullptr) offered->Release();
  m_point.Release();  // last: it may free the control, and this object with it
}

void BrowserEvents::navigateComplete2(IDispatch* frame, const QString& url) {
  HeldValue urlValue(url);
  winport::DispatchArguments arguments;
  arguments.addDispatch(frame);
  arguments.addReference(VT_VARIANT, urlValue.get());
  m_point.fire(DISPID_NAVIGATECOMPLETE2, arguments.params());
}

void BrowserEvents::documentComplete(IDispatch* frame, const QString& url) {
  HeldValue urlValue(url);
  winport::DispatchArguments arguments;
  arguments.addDispatch(frame);
  arguments.addReference(VT_VARIANT, urlValue.get());
  m_point.fire(DISPID_DOCUMENTCOMPLETE, arguments.params());
}

void BrowserEvents::downloadBegin() {
  // Events without parameters still pass a DISPPARAMS, built empty.
  winport::DispatchArguments none;
  m_point.fire(DISPID_DOWNLOADBEGIN, none.params());
}

void BrowserEvents::downloadComplete() {
  winport::DispatchArguments none;
  m_point.fire(DISPID_DOWNLOADCOMPLETE, none.params());
}

void BrowserEvents::titleChange(const QString& title) {
  winport::DispatchArguments arguments;
  arguments.addString(ToU16(title));
  m_point.fire(DISPID_TITLECHANGE, arguments.params());
}

void BrowserEvents::statusTextChange(const QString& text) {
  winport::DispatchArguments arguments;
  arguments.addString(ToU16(text));
  m_point.fire(DISPID_STATUSTEXTCHANGE, arguments.params());
}

void BrowserEvents::progressChange(LONG progress, LONG maximum) {
  winport::DispatchArguments arguments;
  // Progress goes first, then the maximum, each as a long.
  arguments.addLong(progress);
  arguments.addLong(maximum);
  m_point.fire(DISPID_PROGRESSCHANGE, arguments.params());
}

void BrowserEvents::commandStateChange(LONG command, bool enabled) {
  winport::DispatchArguments arguments;
  arguments.addLong(command);
  // The enabled flag follows the command id as a boolean.
  arguments.addBool(enabled);
  m_point.fire(DISPID_COMMANDSTATECHANGE, arguments.params());
}

void BrowserEvents::onVisible(bool visible) {
  winport::DispatchArguments arguments;
  arguments.addBool(visible);
  m_point.fire(DISPID_ONVISIBLE, arguments.params());
}

}  // namespace webcontrol
