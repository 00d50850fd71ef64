#pragma once
// A browser-events sink for the tests: it writes each event down with its arguments in order
// (strings as text, numbers, "true"/"false", frames as "top", "frame" or "null", by-reference
// values as what they point at), and cancels the events a test names.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

namespace webcontrol_testing {

struct LoggedEvent {
  std::string name;
  std::vector<std::string> arguments;
};

class EventLog final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  // Kept by its test: the count never frees it.
  ULONG Release() override { return m_count.decrement(); }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  const std::vector<LoggedEvent>& events() const { return m_events; }
  // The names of the events, leaving out those in `skipped`.
  std::vector<std::string> names(const std::set<std::string>& skipped = {}) const;
  // The events of one name, in order.
  std::vector<LoggedEvent> named(const std::string& name) const;
  int count(const std::string& name) const { return static_cast<int>(named(name).size()); }
  // True when an event of this name has `argument` at `index`.
  bool has(const std::string& name, std::size_t index, const std::string& argument) const;
  void clear() { m_events.clear(); }

  IDispatch* topFrame = nullptr;
  std::set<std::string> cancelled;
  std::function<void(const LoggedEvent&)> onEvent;

 private:
  winport::ComRefCount m_count;
  std::vector<LoggedEvent> m_events;
};

}  // namespace webcontrol_testing
