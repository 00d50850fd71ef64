#pragma once
// The process's tips: the tasks in creation order, the named groups of tip ids, the skinned-window
// manager and the id counter (ids from 1, never reused). Closed tasks stay in the list until the
// next tip is made. Made on first use (PanekitSingleton); GUI thread only. The exports check id 0
// before they reach it.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PanekitTips.h"

class PanekitTipTask;

class PanekitTipsManager {
 public:
  PanekitTipsManager() = default;
  // Closes the tasks that remain.
  ~PanekitTipsManager();
  PanekitTipsManager(const PanekitTipsManager&) = delete;
  PanekitTipsManager& operator=(const PanekitTipsManager&) = delete;

  static PanekitTipsManager& instance();

  int init(unsigned manager);
  int uninit();
  unsigned newTip(int type, const WCHAR* config, const WCHAR* group);
  bool isValid(unsigned id);
  int configureSink(unsigned id, IPanekitEvent* sink);
  int configureTarget(unsigned id, vp::dui::VPDUIView view);
  int show(unsigned id, vp::dui::VPDUIView view);
  int hide(unsigned id);
  int close(unsigned id);
  int commit(unsigned id);
  int modifyData(unsigned id, const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value);
  int hostNotify(vp::dui::VPDUIView view, int code);
  unsigned next(unsigned id, vp::dui::VPDUIView view);
  int groupShow(const WCHAR* group);
  int groupClose(const WCHAR* group);

 private:
  // The first task of that id, unless it is closed.
  std::shared_ptr<PanekitTipTask> find(unsigned id) const;
  // Takes the id out of the first group that holds it; false when none does.
  bool removeFromGroup(unsigned id);

  std::list<std::shared_ptr<PanekitTipTask>> m_tasks;
  std::map<std::u16string, std::vector<unsigned>> m_groups;
  unsigned m_manager = 0;
  unsigned m_lastId = 0;
};
