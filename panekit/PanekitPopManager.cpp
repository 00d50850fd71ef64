/*
 * Creates, shows and closes the pops, keeping them in a map of Records by id.
 */
#include "PanekitPopManager.h"

#include <string>
#include <utility>

#include "PanekitSingleton.h"
#include "PanekitWebPopWnd.h"
#include "atl/ComPtr.h"

PanekitPopManager& PanekitPopManager::instance() { return PanekitSingleton<PanekitPopManager>::instance(); }

// If any step fails, the CComPtr releases the pop, so a failed pop takes no id; on success, Detach
// moves its reference into the record.
int PanekitPopManager::newPop(const WCHAR* json, HWND parent) {
  if (json == nullptr || json[0] == 0) return 0;
  CComPtr<PanekitWebPopWnd> pop;
  pop.Attach(new PanekitWebPopWnd());
  if (m_manager == 0 || !pop->parse(json) || !pop->initWindow(m_manager)) return 0;
  const int id = ++m_lastId;
  m_pops[id] = Record {kMade, parent, false, pop.Detach()};
  return id;
}

int PanekitPopManager::show(int id, IVPWebBrowserExternal* external) {
  int result = -1;
  const auto found = m_pops.find(id);
  if (found != m_pops.end() && found->second.state == kMade && !found->second.shown) {
    // The pop stays while it shows, whatever its page does meanwhile.
    const CComPtr<PanekitWebPopWnd> pop = found->second.pop;
    pop->setExternal(external);
    const HWND parent = found->second.parent;
    if (pop->show(parent)) {
      // The map is looked up again after show, in case the call changed it.
      const auto still = m_pops.find(id);
      if (still != m_pops.end()) still->second.shown = true;
      result = 0;
    }
  }
  // Each show, whatever its result, lets go of the pops whose windows have closed since.
  releaseClosed();
  return result;
}

void PanekitPopManager::releaseClosed() {
  for (auto it = m_pops.begin(); it != m_pops.end();) {
    const Record& record = it->second;
    // Kept: gone or never-shown pops, and those whose window still exists.
    if (record.state != kMade || !record.shown || record.pop->windowExists()) {
      ++it;
      continue;
    }
    PanekitWebPopWnd* pop = record.pop;
    // Erased before Release, so the map never holds a released pop.
    it = m_pops.erase(it);
    pop->Release();
  }
}

int PanekitPopManager::close(int id) {
  const auto found = m_pops.find(id);
  if (found == m_pops.end() || found->second.state != kMade) return -1;
  // A reference is held across close. The record stays until a later show releases it, if it was
  // shown, or until uninit.
  const CComPtr<PanekitWebPopWnd> pop = found->second.pop;
  pop->close();
  return 0;
}

void PanekitPopManager::uninit() {
  // The map is emptied before any pop is closed, so calls made meanwhile see no pops.
  std::map<int, Record> pops = std::exchange(m_pops, {});
  for (auto& entry : pops) {
    Record& record = entry.second;
    if (record.state != kMade || record.pop == nullptr) continue;
    if (record.pop->windowExists()) record.pop->close();
    record.state = kGone;
    std::exchange(record.pop, nullptr)->Release();
  }
}
