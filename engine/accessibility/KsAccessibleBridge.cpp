/*
 * Exposes a KsAccessibleInterface to COM clients as IAccessible and IOleWindow, both through
 * direct calls and through late-bound IDispatch::Invoke. Invoke checks the DISPID and call flags
 * and counts arguments against ShapeOf. It then reads the positional arguments, which DISPPARAMS
 * stores last-first, and forwards to the same get_/acc methods that direct callers use. Those
 * methods first check the wrapped object's isValid and turn the VARIANT child into an index
 * 0..childCount through childIdOf. They answer either a child number as VT_I4 or a new
 * reference-counted bridge from wrapAccessible, which owns its own KsAccessibleInterface. Texts go
 * out as fresh BSTRs.
 */
#include "accessibility/KsAccessibleBridge.h"

#include <new>
#include <vector>

#include "accessibility/KsChildIdEnumerator.h"
#include "com/DispatchArguments.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "window/KsFrameWindow.h"

namespace {

using Accessible = KsAccessibleInterface;

// The one role the bridge renumbers for its clients.
constexpr int kRoleReportedAsOther = 63;
// Any role other than kRoleReportedAsOther passes through unchanged, and a role of 0 is not
// reported at all (see get_accRole).
constexpr int kRoleReported = 16;

// These are the standard IAccessible dispatch ids. They run consecutively from -5000 down to
// -5018, which the range tests in IsMember and IsMethod rely on.
enum Member : DISPID {
  kAccParent = -5000,
  kAccChildCount = -5001,
  kAccChild = -5002,
  kAccName = -5003,
  kAccValue = -5004,
  kAccDescription = -5005,
  kAccRole = -5006,
  kAccState = -5007,
  kAccHelp = -5008,
  kAccHelpTopic = -5009,
  kAccKeyboardShortcut = -5010,
  kAccFocus = -5011,
  kAccSelection = -5012,
  kAccDefaultAction = -5013,
  kAccSelect = -5014,
  kAccLocation = -5015,
  kAccNavigate = -5016,
  kAccHitTest = -5017,
  kAccDoDefaultAction = -5018,
};

struct MemberName {
  const char16_t* name;
  DISPID id;
};

// GetIDsOfNames matches these exactly and case-sensitively; a name not listed here is unknown.
constexpr MemberName kMemberNames[] = {
    {u"accParent", kAccParent},
    {u"accChildCount", kAccChildCount},
    {u"accChild", kAccChild},
    {u"accName", kAccName},
    {u"accValue", kAccValue},
    {u"accDescription", kAccDescription},
    {u"accRole", kAccRole},
    {u"accState", kAccState},
    {u"accHelp", kAccHelp},
    {u"accHelpTopic", kAccHelpTopic},
    {u"accKeyboardShortcut", kAccKeyboardShortcut},
    {u"accFocus", kAccFocus},
    {u"accSelection", kAccSelection},
    {u"accDefaultAction", kAccDefaultAction},
    {u"accSelect", kAccSelect},
    {u"accLocation", kAccLocation},
    {u"accNavigate", kAccNavigate},
    {u"accHitTest", kAccHitTest},
    {u"accDoDefaultAction", kAccDoDefaultAction},
};

// How a late-bound call of a member looks: the call kind, the number of arguments it takes and
// whether it answers a value.
struct CallShape {
  // Fewest and most arguments accepted, counting optional ones. Invoke rejects counts outside this
  // range with DISP_E_BADPARAMCOUNT.
  UINT fewest;
  UINT most;
  // When true, Invoke requires a result VARIANT and returns E_INVALIDARG without one.
  bool answers;
};

// Example: accLocation takes four out arguments plus an optional child, so 4 to 5, while
// accHitTest takes exactly x and y.
CallShape ShapeOf(DISPID id) {
  switch (id) {
    case kAccParent:
    case kAccChildCount:
    case kAccFocus:
    case kAccSelection: return {0, 0, true};
    case kAccChild: return {1, 1, true};
    case kAccHelpTopic: return {1, 2, true};  // the help file (out), then the child
    case kAccSelect: return {1, 2, false};
    case kAccLocation: return {4, 5, false};
    case kAccNavigate: return {1, 2, true};
    case kAccHitTest: return {2, 2, true};
    case kAccDoDefaultAction: return {0, 1, false};
    default: return {0, 1, true};  // the property gets that take an optional child
  }
}

// True for accSelect through accDoDefaultAction (-5014 to -5018), the members called as methods;
// the rest are property gets.
bool IsMethod(DISPID id) { return id <= kAccSelect && id >= kAccDoDefaultAction; }

bool IsMember(DISPID id) { return id <= kAccParent && id >= kAccDoDefaultAction; }

// A VT_I4 CHILDID_SELF, the default child whenever a call names none.
VARIANT SelfChild() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// How an omitted optional argument arrives from a late-bound caller.
bool IsMissing(const VARIANT& value) { return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND; }

// An out argument of a late-bound accLocation: a LONG or a VARIANT passed by reference.
bool IsLongOut(const VARIANT& value) {
  return (value.vt == (VT_I4 | VT_BYREF) && value.plVal != nullptr) ||
         (value.vt == (VT_VARIANT | VT_BYREF) && value.pvarVal != nullptr);
}

// Expects an argument that passed IsLongOut. A referenced VARIANT is cleared first so whatever it
// held is released before it becomes a VT_I4.
void StoreLongOut(const VARIANT& out, LONG number) {
  if (out.vt == (VT_I4 | VT_BYREF)) {
    *out.plVal = number;
    return;
  }
  VariantClear(out.pvarVal);
  out.pvarVal->vt = VT_I4;
  out.pvarVal->lVal = number;
}

// A BSTR of the text's own length; E_OUTOFMEMORY when it cannot be made.
HRESULT CopyText(const KsString& text, BSTR* copy) {
  *copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.length()));
  return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Overwrites the type without clearing, and every call here makes it on a VARIANT that was just
// initialised.
void PutLong(VARIANT* value, LONG number) {
  value->vt = VT_I4;
  value->lVal = number;
}

}  // namespace

// Returns null for a null interface or when allocation fails. Otherwise the returned pointer
// carries the reference taken by QueryInterface, and the bridge deletes itself when Release brings
// its count to zero.
IAccessible* wrapAccessible(std::unique_ptr<KsAccessibleInterface> accessible) {
  if (accessible == nullptr) return nullptr;
  auto* bridge = new (std::nothrow) KsAccessibleBridge(std::move(accessible));
  if (bridge == nullptr) return nullptr;
  IAccessible* result = nullptr;
  bridge->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&result));
  return result;
}

KsAccessibleBridge::KsAccessibleBridge(std::unique_ptr<KsAccessibleInterface> accessible)
    : m_accessible(std::move(accessible)) {}

// IUnknown, IDispatch and IAccessible share one pointer, and IOleWindow gets its own cast. Each
// success adds a reference.
HRESULT KsAccessibleBridge::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
    *object = static_cast<IAccessible*>(this);
  } else if (iid == IID_IOleWindow) {
    *object = static_cast<IOleWindow*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG KsAccessibleBridge::AddRef() { return m_count.increment(); }

// Deletes the bridge, and with it the wrapped interface it owns, when the last reference goes.
ULONG KsAccessibleBridge::Release() {
  const ULONG left = m_count.decrement();
  if (left == 0) delete this;
  return left;
}

// No type information is offered, so clients resolve members by name through GetIDsOfNames.
HRESULT KsAccessibleBridge::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

HRESULT KsAccessibleBridge::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = nullptr;
  return DISP_E_BADINDEX;
}

// Example: the names {"accName", "varChild"} give ids {-5003, DISPID_UNKNOWN} and S_OK.
HRESULT KsAccessibleBridge::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || count == 0 || ids == nullptr || names[0] == nullptr) return E_INVALIDARG;
  // Only the member's own name is known; names of its parameters are not.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::u16string wanted(names[0]);
  for (const MemberName& member : kMemberNames) {
    if (wanted == member.name) {
      ids[0] = member.id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// `position` counts from the first argument as the caller wrote it, while rgvarg holds arguments
// last-first; e.g. with two arguments, position 1 is rgvarg[0]. An argument that is absent or
// omitted leaves CHILDID_SELF, and anything else must convert to VT_I4 through DispGetParam.
HRESULT KsAccessibleBridge::optionalChildArgument(const DISPPARAMS& params, UINT position, VARIANT* child,
                                                  UINT* argumentError) {
  *child = SelfChild();
  if (position >= params.cArgs || IsMissing(params.rgvarg[params.cArgs - 1 - position])) return S_OK;
  return DispGetParam(&params, position, VT_I4, child, argumentError);
}

HRESULT KsAccessibleBridge::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argumentError) {
  if (!IsMember(id)) return DISP_E_MEMBERNOTFOUND;
  // Only accName and accValue accept a property put, and for them the put bit wins over any get
  // bit in the same flags.
  const bool put = (id == kAccName || id == kAccValue) && (flags & DISPATCH_PROPERTYPUT) != 0;
  const WORD needed = IsMethod(id) ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
  // Example: DISPATCH_METHOD | DISPATCH_PROPERTYGET passes for every member, while a plain
  // DISPATCH_PROPERTYGET on accSelect is refused.
  if (!put && (flags & needed) == 0) return DISP_E_MEMBERNOTFOUND;

  // A null DISPPARAMS is treated as a call with no arguments.
  static const DISPPARAMS kNoArguments {nullptr, nullptr, 0, 0};
  const DISPPARAMS& arguments = params != nullptr ? *params : kNoArguments;
  if (arguments.cArgs > 0 && arguments.rgvarg == nullptr) return E_INVALIDARG;
  if (put) {
    // The new value and an optional child: neither text can be set.
    if (arguments.cArgs < 1 || arguments.cArgs > 2) return DISP_E_BADPARAMCOUNT;
    // Puts always go to the self child with no text, since neither text can be set. The answer is
    // DISP_E_MEMBERNOTFOUND, or E_FAIL once the object is no longer valid.
    return id == kAccName ? put_accName(SelfChild(), nullptr) : put_accValue(SelfChild(), nullptr);
  }
  const CallShape shape = ShapeOf(id);
  if (arguments.cArgs < shape.fewest || arguments.cArgs > shape.most) return DISP_E_BADPARAMCOUNT;
  if (shape.answers && result == nullptr) return E_INVALIDARG;
  // Initialised up front so a failing call hands back VT_EMPTY rather than whatever the caller
  // passed in.
  if (result != nullptr) VariantInit(result);

  VARIANT child = SelfChild();
  VARIANT number;
  VariantInit(&number);
  HRESULT hr = S_OK;
  switch (id) {
    case kAccParent:
    case kAccChild: {
      IDispatch* found = nullptr;
      if (id == kAccParent) {
        hr = get_accParent(&found);
      } else {
        // The child id is required here; VT_EMPTY stays an invalid id.
        const VARIANT& given = arguments.rgvarg[0];
        if (given.vt != VT_EMPTY) {
          hr = DispGetParam(&arguments, 0, VT_I4, &child, argumentError);
          if (FAILED(hr)) return hr;
        } else {
          child = given;
        }
        hr = get_accChild(child, &found);
      }
      // A found object goes back as VT_DISPATCH, and its reference passes to the caller. S_FALSE
      // with no object leaves VT_EMPTY.
      if (found != nullptr) {
        result->vt = VT_DISPATCH;
        result->pdispVal = found;
      }
      return hr;
    }
    case kAccChildCount: {
      LONG count = 0;
      hr = get_accChildCount(&count);
      if (SUCCEEDED(hr)) PutLong(result, count);
      return hr;
    }
    case kAccName:
    case kAccValue:
    case kAccDescription:
    case kAccHelp:
    case kAccKeyboardShortcut:
    case kAccDefaultAction: {
      hr = optionalChildArgument(arguments, 0, &child, argumentError);
      if (FAILED(hr)) return hr;
      BSTR text = nullptr;
      switch (id) {
        case kAccName: hr = get_accName(child, &text); break;
        case kAccValue: hr = get_accValue(child, &text); break;
        case kAccDescription: hr = get_accDescription(child, &text); break;
        case kAccHelp: hr = get_accHelp(child, &text); break;
        case kAccKeyboardShortcut: hr = get_accKeyboardShortcut(child, &text); break;
        default: hr = get_accDefaultAction(child, &text); break;
      }
      // Ownership of the BSTR passes to the caller through the result. On S_FALSE no text was made
      // and the result stays VT_EMPTY.
      if (text != nullptr) {
        result->vt = VT_BSTR;
        result->bstrVal = text;
      }
      return hr;
    }
    case kAccRole:
    case kAccState:
      hr = optionalChildArgument(arguments, 0, &child, argumentError);
      if (FAILED(hr)) return hr;
      return id == kAccRole ? get_accRole(child, result) : get_accState(child, result);
    case kAccHelpTopic: {
      // The help-file out argument sits at position 0 and is not read; the child is the second
      // argument.
      hr = optionalChildArgument(arguments, 1, &child, argumentError);
      if (FAILED(hr)) return hr;
      LONG topic = 0;
      // get_accHelpTopic reports the member as not found, so no topic is ever placed in the
      // result.
      return get_accHelpTopic(nullptr, child, &topic);
    }
    case kAccFocus: return get_accFocus(result);
    case kAccSelection: return get_accSelection(result);
    case kAccSelect:
      // The flags come first and are required; the child is the optional second argument.
      hr = DispGetParam(&arguments, 0, VT_I4, &number, argumentError);
      if (FAILED(hr)) return hr;
      hr = optionalChildArgument(arguments, 1, &child, argumentError);
      if (FAILED(hr)) return hr;
      return accSelect(number.lVal, child);
    case kAccLocation: return invokeLocation(arguments, argumentError);
    case kAccNavigate:
      hr = DispGetParam(&arguments, 0, VT_I4, &number, argumentError);
      if (FAILED(hr)) return hr;
      hr = optionalChildArgument(arguments, 1, &child, argumentError);
      if (FAILED(hr)) return hr;
      return accNavigate(number.lVal, child, result);
    case kAccHitTest: {
      VARIANT y;
      VariantInit(&y);
      // Positions 0 and 1 read x and then y in the caller's order, and y is read only when x
      // succeeded.
      hr = DispGetParam(&arguments, 0, VT_I4, &number, argumentError);
      if (SUCCEEDED(hr)) hr = DispGetParam(&arguments, 1, VT_I4, &y, argumentError);
      if (FAILED(hr)) return hr;
      return accHitTest(number.lVal, y.lVal, result);
    }
    default:
      hr = optionalChildArgument(arguments, 0, &child, argumentError);
      if (FAILED(hr)) return hr;
      return accDoDefaultAction(child);
  }
}

// Positions 0 to 3 map to rgvarg indexes from cArgs-1 downward. For example, with five arguments,
// left is rgvarg[4], height is rgvarg[1] and the child at position 4 is rgvarg[0]. A bad out
// argument reports its rgvarg index through argumentError.
HRESULT KsAccessibleBridge::invokeLocation(const DISPPARAMS& params, UINT* argumentError) {
  for (UINT position = 0; position < 4; ++position) {
    const UINT index = params.cArgs - 1 - position;
    if (!IsLongOut(params.rgvarg[index])) {
      if (argumentError != nullptr) *argumentError = index;
      return DISP_E_TYPEMISMATCH;
    }
  }
  VARIANT child;
  HRESULT hr = optionalChildArgument(params, 4, &child, argumentError);
  if (FAILED(hr)) return hr;
  LONG box[4] = {};
  hr = accLocation(&box[0], &box[1], &box[2], &box[3], child);
  if (FAILED(hr)) return hr;
  // The out arguments are written only after accLocation succeeds, so a failing call leaves them
  // as the caller passed them.
  for (UINT position = 0; position < 4; ++position) StoreLongOut(params.rgvarg[params.cArgs - 1 - position], box[position]);
  return hr;
}

// Any type that VariantChangeType can turn into VT_I4 is accepted, and the id must then lie in
// 0..childCount. For example, with three children, 0 to 3 pass and 4 or -1 fail; zero means the
// object itself.
HRESULT KsAccessibleBridge::childIdOf(const VARIANT& child, int* id) const {
  if (child.vt == VT_EMPTY) return E_INVALIDARG;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &child, 0, VT_I4))) return E_INVALIDARG;
  if (converted.lVal < 0 || converted.lVal > m_accessible->childCount()) return E_INVALIDARG;
  *id = converted.lVal;
  return S_OK;
}

// Leaves VT_EMPTY when no bridge could be made, which callers detect by testing vt.
void KsAccessibleBridge::putInterface(std::unique_ptr<KsAccessibleInterface> accessible, VARIANT* value) {
  VariantInit(value);
  if (IAccessible* bridge = wrapAccessible(std::move(accessible))) {
    value->vt = VT_DISPATCH;
    value->pdispVal = bridge;
  }
}

// A parent exists only when navigating to the first Ancestor answers 0 with an object. Otherwise
// the answer is S_FALSE with a null parent.
HRESULT KsAccessibleBridge::get_accParent(IDispatch** parent) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (parent == nullptr) return E_INVALIDARG;
  std::unique_ptr<KsAccessibleInterface> found;
  *parent = nullptr;
  if (m_accessible->navigate(Accessible::Ancestor, 1, &found) == 0 && found != nullptr) {
    *parent = wrapAccessible(std::move(found));
  }
  return *parent != nullptr ? S_OK : S_FALSE;
}

HRESULT KsAccessibleBridge::get_accChildCount(LONG* count) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (count == nullptr) return E_INVALIDARG;
  *count = m_accessible->childCount();
  return S_OK;
}

HRESULT KsAccessibleBridge::get_accChild(VARIANT child, IDispatch** object) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  std::unique_ptr<KsAccessibleInterface> found;
  // Id 0 asks for the object itself and any other id for that child. The answer is S_FALSE when
  // navigate gives no object, such as for a child without an interface of its own.
  const int answer = id == 0 ? m_accessible->navigate(Accessible::Self, 0, &found)
                             : m_accessible->navigate(Accessible::Child, id, &found);
  if (answer == 0 && found != nullptr) *object = wrapAccessible(std::move(found));
  return *object != nullptr ? S_OK : S_FALSE;
}

// Shared by the text getters; `kind` picks which text the wrapped interface returns for the child
// id.
HRESULT KsAccessibleBridge::textOf(int kind, const VARIANT& child, BSTR* text) const {
  if (!m_accessible->isValid()) return E_FAIL;
  if (text == nullptr) return E_INVALIDARG;
  *text = nullptr;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  const KsString value = m_accessible->text(kind, id);
  // An empty value is still a value; for the other texts empty means none.
  const bool none = kind == Accessible::Value ? value.isNull() : value.isEmpty();
  return none ? S_FALSE : CopyText(value, text);
}

HRESULT KsAccessibleBridge::get_accName(VARIANT child, BSTR* name) { return textOf(Accessible::Name, child, name); }

HRESULT KsAccessibleBridge::get_accValue(VARIANT child, BSTR* value) { return textOf(Accessible::Value, child, value); }

HRESULT KsAccessibleBridge::get_accDescription(VARIANT child, BSTR* description) {
  return textOf(Accessible::Description, child, description);
}

HRESULT KsAccessibleBridge::get_accHelp(VARIANT child, BSTR* help) { return textOf(Accessible::Help, child, help); }

HRESULT KsAccessibleBridge::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  return textOf(Accessible::Accelerator, child, shortcut);
}

HRESULT KsAccessibleBridge::get_accRole(VARIANT child, VARIANT* role) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (role == nullptr) return E_INVALIDARG;
  VariantInit(role);
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  const int value = m_accessible->role(id);
  // Example: a role of kRoleReportedAsOther goes out as kRoleReported, and any other nonzero role
  // goes out unchanged. A role of 0 leaves VT_EMPTY while still answering S_OK.
  if (value != 0) PutLong(role, value == kRoleReportedAsOther ? kRoleReported : value);
  return S_OK;
}

HRESULT KsAccessibleBridge::get_accState(VARIANT child, VARIANT* state) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (state == nullptr) return E_INVALIDARG;
  VariantInit(state);
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  PutLong(state, m_accessible->state(id));
  return S_OK;
}

// Help topics are not supported: both outs are cleared when given, and the member is reported as
// not found.
HRESULT KsAccessibleBridge::get_accHelpTopic(BSTR* helpFile, VARIANT, LONG* topic) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (helpFile != nullptr) *helpFile = nullptr;
  if (topic != nullptr) *topic = 0;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT KsAccessibleBridge::get_accFocus(VARIANT* child) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (child == nullptr) return E_INVALIDARG;
  VariantInit(child);
  std::unique_ptr<KsAccessibleInterface> found;
  // An answer of -1 gives S_FALSE with VT_EMPTY. A nonzero answer, or no object, goes out as that
  // number, and 0 with this same object goes out as CHILDID_SELF.
  const int answer = m_accessible->navigate(Accessible::FocusChild, 1, &found);
  if (answer == -1) return S_FALSE;
  // The object itself is CHILDID_SELF; another object goes out as its own bridge.
  if (found == nullptr || answer != 0 || found->object() == m_accessible->object()) {
    PutLong(child, answer);
    return S_OK;
  }
  putInterface(std::move(found), child);
  return child->vt == VT_DISPATCH ? S_OK : S_FALSE;
}

HRESULT KsAccessibleBridge::get_accSelection(VARIANT* children) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (children == nullptr) return E_INVALIDARG;
  VariantInit(children);
  std::vector<int> selected;
  const int count = m_accessible->childCount();
  // Child ids run 1..count. A child with its own interface is asked for its own state at id 0;
  // otherwise this object is asked for the child's state by id.
  for (int k = 1; k <= count; ++k) {
    std::unique_ptr<KsAccessibleInterface> own;
    const bool hasOwn = m_accessible->navigate(Accessible::Child, k, &own) == 0 && own != nullptr;
    const int state = hasOwn ? own->state(0) : m_accessible->state(k);
    if ((state & Accessible::Selected) != 0) selected.push_back(k);
  }
  if (selected.empty()) return S_FALSE;
  // One selected child goes out as its VT_I4 id, and several go out as an enumerator in
  // VT_UNKNOWN; e.g. children 2 and 5 give an enumerator over {2, 5}.
  if (selected.size() == 1) {
    PutLong(children, selected.front());
    return S_OK;
  }
  KsChildIdEnumerator* enumerator = KsChildIdEnumerator::create(std::move(selected));
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  children->vt = VT_UNKNOWN;
  children->punkVal = enumerator;
  return S_OK;
}

HRESULT KsAccessibleBridge::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (action == nullptr) return E_INVALIDARG;
  *action = nullptr;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  const KsString text = m_accessible->actionText(Accessible::DefaultAction, Accessible::Name, id);
  return text.isEmpty() ? S_FALSE : CopyText(text, action);
}

// Each flag that is set runs its action in the order below, and the answer reflects only the last
// action run. No flags at all, or a failing last action, give S_FALSE. TAKESELECTION first clears
// the whole selection and then adds the child.
HRESULT KsAccessibleBridge::accSelect(LONG flags, VARIANT child) {
  if (!m_accessible->isValid()) return E_FAIL;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  bool done = false;
  const KsVariant none;
  if ((flags & SELFLAG_TAKEFOCUS) != 0) done = m_accessible->doAction(Accessible::SetFocus, id, none);
  if ((flags & SELFLAG_TAKESELECTION) != 0) {
    m_accessible->doAction(Accessible::ClearSelection, 0, none);
    done = m_accessible->doAction(Accessible::AddToSelection, id, none);
  }
  if ((flags & SELFLAG_EXTENDSELECTION) != 0) done = m_accessible->doAction(Accessible::ExtendSelection, id, none);
  if ((flags & SELFLAG_ADDSELECTION) != 0) done = m_accessible->doAction(Accessible::AddToSelection, id, none);
  if ((flags & SELFLAG_REMOVESELECTION) != 0) done = m_accessible->doAction(Accessible::RemoveSelection, id, none);
  return done ? S_OK : S_FALSE;
}

HRESULT KsAccessibleBridge::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_INVALIDARG;
  *left = *top = *width = *height = 0;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  const KsRect rect = m_accessible->rect(id);
  // A null or empty rectangle still answers S_OK, with all four values left at 0.
  if (rect.isNull() || rect.isEmpty()) return S_OK;
  *left = rect.left;
  *top = rect.top;
  *width = rect.width();
  *height = rect.height();
  return S_OK;
}

HRESULT KsAccessibleBridge::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (end == nullptr) return E_INVALIDARG;
  VariantInit(end);
  int from = 0;
  if (FAILED(childIdOf(start, &from))) return E_INVALIDARG;
  std::unique_ptr<KsAccessibleInterface> found;
  int answer = -1;
  switch (direction) {
    case NAVDIR_UP: answer = m_accessible->navigate(Accessible::Up, from, &found); break;
    case NAVDIR_DOWN: answer = m_accessible->navigate(Accessible::Down, from, &found); break;
    case NAVDIR_LEFT: answer = m_accessible->navigate(Accessible::Left, from, &found); break;
    case NAVDIR_RIGHT: answer = m_accessible->navigate(Accessible::Right, from, &found); break;
    // First and last child ignore the start id and always count among this object's children; with
    // no children, LASTCHILD asks for child 0.
    case NAVDIR_FIRSTCHILD: answer = m_accessible->navigate(Accessible::Child, 1, &found); break;
    case NAVDIR_LASTCHILD: answer = m_accessible->navigate(Accessible::Child, m_accessible->childCount(), &found); break;
    case NAVDIR_NEXT:
    case NAVDIR_PREVIOUS: {
      const int step = direction == NAVDIR_NEXT ? 1 : -1;
      // From a child id the sibling is the neighbouring id, e.g. NEXT from child 3 of 3 finds
      // nothing and answers S_FALSE.
      if (from != 0) {
        const int target = from + step;
        if (target >= 1 && target <= m_accessible->childCount()) answer = m_accessible->navigate(Accessible::Child, target, &found);
        break;
      }
      // From the object itself the siblings are found through the parent: e.g. at index 3,
      // PREVIOUS asks the parent for child 2. An index below 1 means the parent does not list this
      // object, and nothing is found.
      std::unique_ptr<KsAccessibleInterface> parent;
      if (m_accessible->navigate(Accessible::Ancestor, 1, &parent) != 0 || parent == nullptr) break;
      const int index = parent->indexOfChild(m_accessible.get());
      const int target = index + step;
      if (index >= 1 && target >= 1 && target <= parent->childCount()) answer = parent->navigate(Accessible::Child, target, &found);
      break;
    }
    default: break;
  }
  if (answer < 0) return S_FALSE;
  // An object with its own interface goes out as a bridge; otherwise the answer itself goes out as
  // a child id.
  if (found != nullptr) {
    putInterface(std::move(found), end);
    return end->vt == VT_DISPATCH ? S_OK : S_FALSE;
  }
  PutLong(end, answer);
  return S_OK;
}

HRESULT KsAccessibleBridge::accHitTest(LONG x, LONG y, VARIANT* child) {
  if (!m_accessible->isValid()) return E_FAIL;
  if (child == nullptr) return E_INVALIDARG;
  VariantInit(child);
  // A negative index is a miss, and 0 is the object itself, which goes out as VT_I4 0. A positive
  // index goes out as a bridge when that child has an interface, and otherwise as its id.
  const int index = m_accessible->childAt(x, y);
  if (index < 0) return S_FALSE;
  if (index > 0) {
    std::unique_ptr<KsAccessibleInterface> found;
    if (m_accessible->navigate(Accessible::Child, index, &found) == 0 && found != nullptr) {
      putInterface(std::move(found), child);
      if (child->vt == VT_DISPATCH) return S_OK;
    }
  }
  PutLong(child, index);
  return S_OK;
}

HRESULT KsAccessibleBridge::accDoDefaultAction(VARIANT child) {
  if (!m_accessible->isValid()) return E_FAIL;
  int id = 0;
  if (FAILED(childIdOf(child, &id))) return E_INVALIDARG;
  return m_accessible->doAction(Accessible::DefaultAction, id, KsVariant()) ? S_OK : S_FALSE;
}

// Setting texts is not supported. Only the validity check comes first, so an invalid object
// answers E_FAIL.
HRESULT KsAccessibleBridge::put_accName(VARIANT, BSTR) {
  if (!m_accessible->isValid()) return E_FAIL;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT KsAccessibleBridge::put_accValue(VARIANT, BSTR) {
  if (!m_accessible->isValid()) return E_FAIL;
  return DISP_E_MEMBERNOTFOUND;
}

// Walks from the wrapped object to its graphics item, that item's scene and the scene's
// frame-window item, and answers that frame's winId. Any missing link gives E_FAIL with a null
// window.
HRESULT KsAccessibleBridge::GetWindow(HWND* window) {
  if (window == nullptr) return E_INVALIDARG;
  *window = nullptr;
  if (!m_accessible->isValid()) return E_UNEXPECTED;
  const auto* item = ksCast<KsGraphicsItem>(m_accessible->object());
  const KsGraphicsScene* scene = item != nullptr ? item->scene() : nullptr;
  const auto* frame =
      scene != nullptr ? ksCast<KsFrameWindow>(scene->roleItem(KsGraphicsScene::FrameWindowItem)) : nullptr;
  *window = frame != nullptr ? frame->winId() : nullptr;
  return *window != nullptr ? S_OK : E_FAIL;
}

// Nothing to do here, so it always succeeds.
HRESULT KsAccessibleBridge::ContextSensitiveHelp(BOOL) { return S_OK; }
