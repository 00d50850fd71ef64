/*
 * Turns each browser event the control fires into a named LoggedEvent, with its arguments as text,
 * keeps it in arrival order and hands it to onEvent. Invoke finds the event's name by DISPID,
 * describes each argument through Describe, and sets a by-reference cancel flag when the name is
 * in `cancelled`. names, named and has then search the stored list. topFrame must be set before
 * events arrive for the top frame to show as "top" rather than "frame".
 */
#include "support/EventLog.h"

#include <map>

#include "com/DispatchArguments.h"
#include "kernel/TextConversion.h"

namespace webcontrol_testing {

namespace {

// Built once on first use and then shared. A DISPID not in the table is logged as "event" plus its
// number, so 999 gives "event999".
const std::map<DISPID, std::string>& EventNames() {
  static const std::map<DISPID, std::string> names = {
    {102, "StatusTextChange"}, {104, "DownloadComplete"}, {105, "CommandStateChange"}, {106, "DownloadBegin"},
    {108, "ProgressChange"},   {113, "TitleChange"},      {250, "BeforeNavigate2"},    {251, "NewWindow2"},
    {252, "NavigateComplete2"}, {254, "OnVisible"},       {259, "DocumentComplete"},   {271, "NavigateError"},
    {273, "NewWindow3"},
  };
  return names;
}

std::string Describe(const VARIANT& value, IDispatch* top) {
  switch (value.vt) {
    case VT_EMPTY: return "empty";
    case VT_BSTR: return winport::Utf16ToUtf8(winport::BstrText(value.bstrVal));
    case VT_I4:
    case VT_UI4: return std::to_string(value.lVal);
    case VT_BOOL: return value.boolVal == VARIANT_FALSE ? "false" : "true";
    // A dispatch argument is "top" only when it is the very pointer passed as `top`.
    case VT_DISPATCH: return value.pdispVal == nullptr ? "null" : value.pdispVal == top ? "top" : "frame";
    case VT_ARRAY | VT_UI1:
      // The bytes of the array's first dimension are taken as characters, so an array of 'a', 'b',
      // 'c' gives "bytes:abc".
      return "bytes:" + std::string(static_cast<const char*>(value.parray->pvData), value.parray->rgsabound[0].cElements);
    case VT_VARIANT | VT_BYREF: return Describe(*value.pvarVal, top);
    // By-reference flags and window slots are named by their kind only, and their values are never
    // read.
    case VT_BOOL | VT_BYREF: return "cancel";
    case VT_DISPATCH | VT_BYREF: return "window";
    default: return "vt" + std::to_string(value.vt);
  }
}

}  // namespace

HRESULT EventLog::QueryInterface(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IDispatch) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT EventLog::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  const auto known = EventNames().find(id);
  LoggedEvent event {known == EventNames().end() ? "event" + std::to_string(id) : known->second, {}};
  for (UINT k = 1; k <= params->cArgs; ++k) {
    VARIANT* argument = winport::DispatchArgument(*params, k);
    event.arguments.push_back(Describe(*argument, topFrame));
    // The flag is described before it is set, so the log shows "cancel" either way. An event not
    // in `cancelled` leaves the flag as the caller passed it.
    if (argument->vt == (VT_BOOL | VT_BYREF) && cancelled.count(event.name) != 0) *argument->pboolVal = VARIANT_TRUE;
  }
  m_events.push_back(event);
  // The event is stored before onEvent runs, so a callback that reads events() already sees it.
  if (onEvent) onEvent(event);
  return S_OK;
}

std::vector<std::string> EventLog::names(const std::set<std::string>& skipped) const {
  std::vector<std::string> result;
  for (const LoggedEvent& event : m_events) {
    if (skipped.count(event.name) == 0) result.push_back(event.name);
  }
  return result;
}

std::vector<LoggedEvent> EventLog::named(const std::string& name) const {
  std::vector<LoggedEvent> result;
  for (const LoggedEvent& event : m_events) {
    if (event.name == name) result.push_back(event);
  }
  return result;
}

// One matching event is enough. An index past an event's argument count only skips that event.
bool EventLog::has(const std::string& name, std::size_t index, const std::string& argument) const {
  for (const LoggedEvent& event : m_events) {
    if (event.name == name && index < event.arguments.size() && event.arguments[index] == argument) return true;
  }
  return false;
}

}  // namespace webcontrol_testing
