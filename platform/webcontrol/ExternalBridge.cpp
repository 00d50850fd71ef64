/*
 * Lets page script call the host's window.external. ShimScript builds a script that reads the
 * bridge from a window property, wraps each named member in a function that routes to call0
 * through call4 or callTyped, installs the result as window.external and deletes the property.
 * Every call ends in call, which gets the external IDispatch from the gate, resolves the member's
 * DISPID once per name, invokes it as a method, and returns a string or the failing HRESULT as a
 * number that the shim throws as an Error.
 */
#include "ExternalBridge.h"

#include <cstdint>

#include "Log.h"
#include "PageCallScope.h"
#include "QtText.h"
#include "ScriptLiteral.h"

namespace webcontrol {

namespace {

// The shim: fast entry points when every argument is a string, the typed one otherwise; a result
// that is not a string is the failing HRESULT.
const char kShimTemplate[] = R"JS(
(function (bridge, members) {
  function typedCall(member, args) {
    var kinds = '', values = [];
    for (var i = 0; i < args.length; ++i) {
      var a = args[i], t = typeof a;
      kinds += t === 'string' ? 's' : t === 'number' ? 'n' : t === 'boolean' ? 'b' :
               a === null ? 'z' : t === 'undefined' ? 'u' : 'o';
      values.push(t === 'string' ? a : (t === 'number' || t === 'boolean') ? String(a) : '');
    }
    return bridge.callTyped(member, kinds, values);
  }
  function strings(args) {
    for (var i = 0; i < args.length; ++i) if (typeof args[i] !== 'string') return false;
    return true;
  }
  function member(name) {
    return function () {
      var a = arguments, r;
      if (a.length > 4 || !strings(a)) r = typedCall(name, a);
      else if (a.length === 0) r = bridge.call0(name);
      else if (a.length === 1) r = bridge.call1(name, a[0]);
      else if (a.length === 2) r = bridge.call2(name, a[0], a[1]);
      else if (a.length === 3) r = bridge.call3(name, a[0], a[1], a[2]);
      else r = bridge.call4(name, a[0], a[1], a[2], a[3]);
      if (typeof r !== 'string') {
        throw new Error('window.external.' + name + ' failed (0x' + (r >>> 0).toString(16) + ')');
      }
      return r;
    };
  }
  var external = {};
  for (var i = 0; i < members.length; ++i) external[members[i]] = member(members[i]);
  window.external = external;
})(window[%1], [%2]);
delete window[%1];
)JS";

// Rebuilds an argument from the shim's kind letter and text: kind n with "2.5" becomes VT_R8 2.5,
// b is true only for the exact text "true", z is VT_NULL and u stays VT_EMPTY.
VARIANT NonString(QChar kind, const QString& value) {
  VARIANT result;
  VariantInit(&result);
  switch (kind.unicode()) {
    case 'n':
      result.vt = VT_R8;
      result.dblVal = value.toDouble();
      break;
    case 'b':
      result.vt = VT_BOOL;
      result.boolVal = value == QLatin1String("true") ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case 'z': result.vt = VT_NULL; break;
    case 'u': break;
    default:  // an object or function: nothing the host could take
      result.vt = VT_DISPATCH;
      result.pdispVal = nullptr;
      break;
  }
  return result;
}

// The HRESULT is read as unsigned, so the shim's hex shows it as written: E_ACCESSDENIED becomes
// 2147942405, shown as 0x80070005.
QVariant Failure(HRESULT result) { return QVariant(static_cast<double>(static_cast<std::uint32_t>(result))); }

}  // namespace

QString ExternalBridge::PropertyName() { return QStringLiteral("__webcontrolExternal"); }

QString ExternalBridge::ShimScript(const QStringList& members) {
  QStringList literals;
  for (const QString& member : members) literals.append(ScriptStringLiteral(member));
  // %1 is the property name as a script literal, used both to read the bridge and to delete the
  // property; %2 is the member literals joined by commas inside the array brackets.
  return QString::fromLatin1(kShimTemplate).arg(ScriptStringLiteral(PropertyName()), literals.join(QLatin1Char(',')));
}

QVariant ExternalBridge::call0(const QString& member) { return callStrings(member, {}); }

QVariant ExternalBridge::call1(const QString& member, const QString& a) { return callStrings(member, {&a}); }

QVariant ExternalBridge::call2(const QString& member, const QString& a, const QString& b) {
  return callStrings(member, {&a, &b});
}

QVariant ExternalBridge::call3(const QString& member, const QString& a, const QString& b, const QString& c) {
  return callStrings(member, {&a, &b, &c});
}

QVariant ExternalBridge::call4(const QString& member, const QString& a, const QString& b, const QString& c,
                               const QString& d) {
  return callStrings(member, {&a, &b, &c, &d});
}

QVariant ExternalBridge::callTyped(const QString& member, const QString& kinds, const QStringList& values) {
  // The shim sends one kind letter per value; a call whose counts differ is refused before
  // anything is converted.
  if (kinds.size() != values.size()) {
    Log(QStringLiteral("window.external.%1 refused: its arguments came malformed").arg(member));
    return Failure(E_INVALIDARG);
  }
  winport::DispatchArguments arguments;
  for (int i = 0; i < kinds.size(); ++i) {
    // Strings go through as BSTRs; every other kind is rebuilt by NonString.
    if (kinds.at(i) == QLatin1Char('s')) {
      arguments.addString(ToU16(values.at(i)));
    } else {
      arguments.add(NonString(kinds.at(i), values.at(i)));
    }
  }
  return call(member, arguments);
}

QVariant ExternalBridge::callStrings(const QString& member, std::initializer_list<const QString*> strings) {
  winport::DispatchArguments arguments;
  for (const QString* text : strings) arguments.addString(ToU16(*text));
  return call(member, arguments);
}

HRESULT ExternalBridge::lookUp(IDispatch* external, const QString& member, DISPID* id) {
  // Failed lookups are cached too, so a name the external object does not know is asked about only
  // once per bridge; the cache is keyed by name alone.
  const auto known = m_ids.constFind(member);
  if (known != m_ids.constEnd()) {
    *id = known->id;
    return known->result;
  }
  std::u16string name = ToU16(member);
  // GetIDsOfNames takes an array of writable names, so the UTF-16 copy supplies a buffer that
  // lives across the call.
  LPOLESTR names[] = {name.data()};
  *id = DISPID_UNKNOWN;
  const HRESULT result = external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
  m_ids.insert(member, LookUp {result, *id});
  return result;
}

QVariant ExternalBridge::call(const QString& member, winport::DispatchArguments& arguments) {
  const PageCallScope inPage;
  if (m_gate == nullptr) {
    Log(QStringLiteral("window.external.%1 refused: the control is gone").arg(member));
    return Failure(E_ACCESSDENIED);
  }
  ExternalGate& gate = *m_gate;
  gate.callStarted();
  ++m_depth;
  // The answer stays access-denied when the gate gives no external object for this member.
  QVariant answer = Failure(E_ACCESSDENIED);
  if (IDispatch* external = gate.externalForCall(m_offer, member)) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT result = lookUp(external, member, &id);
    if (SUCCEEDED(result)) {
      VARIANT value;
      VariantInit(&value);
      result = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, arguments.params(), &value,
                                nullptr, nullptr);
      if (SUCCEEDED(result)) {
        // A null QString would reach script as null, not as a string.
        QString text = value.vt == VT_BSTR ? ToQString(value.bstrVal) : QString();
        answer = text.isNull() ? QString(QLatin1String("")) : text;
      }
      VariantClear(&value);
    }
    // Covers both a failed lookup and a failed Invoke, replacing any answer set before.
    if (FAILED(result)) answer = Failure(result);
    // The object from externalForCall is released once per call, after its lookup and invocation.
    external->Release();
  }
  --m_depth;
  // May free the control; this bridge lives on until the page is done with it.
  gate.callEnded();
  return answer;
}

}  // namespace webcontrol
