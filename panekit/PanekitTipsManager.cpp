/*
 * Keeps the process's tips and routes the host's calls to their tasks by id. newTip builds a
 * definition, window and task for a type, loads the definition, hands the window and definition to
 * the task and files the id under a group. The other calls reach the task through find, which
 * skips closed tasks. Groups give next and groupShow an order of ids to show. Task lists are
 * copied or swapped out before they are walked, because a task may call the host, which may
 * re-enter the manager.
 */
#include "PanekitTipsManager.h"

#include <algorithm>
#include <utility>

#include "PanekitSingleton.h"
#include "PanekitTipTask.h"
#include "PanekitTipsCommonTipWnd.h"
#include "PanekitTipsCornerTipWnd.h"
#include "PanekitTipsHallNotifyWnd.h"
#include "PanekitTipsResultWnd.h"
#include "PanekitTipsWndDataKinds.h"

namespace {

constexpr char16_t kDefaultGroup[] = u"defaultGroup";

// The three pieces of one tip, filled together by MakeParts; the window later moves into the task,
// while the task and definition stay shared.
struct TipParts {
  std::shared_ptr<PanekitTipsWndDataBase> definition;
  std::unique_ptr<PanekitTipsBaseWnd> window;
  std::shared_ptr<PanekitTipTask> task;
};

// The definition, window and task of a type; nothing for an unknown one.
bool MakeParts(int type, TipParts* parts) {
  // Only the result kind pairs its window with a PanekitTipTaskResult; the other kinds use the
  // plain task.
  switch (type) {
    case TipCorner:
      *parts = {std::make_shared<PanekitTipWndDataCorner>(), std::make_unique<PanekitTipsCornerTipWnd>(),
                std::make_shared<PanekitTipTask>()};
      return true;
    case TipCommon:
      *parts = {std::make_shared<PanekitTipWndDataCommon>(), std::make_unique<PanekitTipsCommonTipWnd>(),
                std::make_shared<PanekitTipTask>()};
      return true;
    case TipResult:
      *parts = {std::make_shared<PanekitTipWndDataResult>(), std::make_unique<PanekitTipsResultWnd>(),
                std::make_shared<PanekitTipTaskResult>()};
      return true;
    case TipHallNotify:
      *parts = {std::make_shared<PanekitTipWndDataNotify>(), std::make_unique<PanekitTipsHallNotifyWnd>(),
                std::make_shared<PanekitTipTask>()};
      return true;
    default: return false;
  }
}

bool IsEmpty(const WCHAR* text) { return text == nullptr || text[0] == 0; }

}  // namespace

PanekitTipsManager& PanekitTipsManager::instance() { return PanekitSingleton<PanekitTipsManager>::instance(); }

PanekitTipsManager::~PanekitTipsManager() {
  // uninit runs only when tasks remain, so a manager already emptied does no more work here.
  if (!m_tasks.empty()) uninit();
}

int PanekitTipsManager::init(unsigned manager) {
  m_manager = manager;
  // m_manager is stored either way; a zero handle returns -1 and makes newTip refuse every tip.
  return manager != 0 ? 0 : -1;
}

int PanekitTipsManager::uninit() {
  // Closing a tip may call the host, which may make or close tips meanwhile.
  const std::list<std::shared_ptr<PanekitTipTask>> tasks = std::exchange(m_tasks, {});
  for (const std::shared_ptr<PanekitTipTask>& task : tasks) {
    if (task != nullptr) task->close();
  }
  // Groups are cleared after the closes, so ids filed by tips made during those closes are dropped
  // too.
  m_groups.clear();
  return 0;
}

unsigned PanekitTipsManager::newTip(int type, const WCHAR* config, const WCHAR* group) {
  if (m_manager == 0 || IsEmpty(config)) return 0;
  TipParts parts;
  // An unknown type, or a definition that fails to load, returns 0 before any id is spent.
  if (!MakeParts(type, &parts) || !parts.definition->load(config)) return 0;
  parts.window->initWindow(m_manager);
  // The id is taken before the task is known to be alive, and an id spent on a task that is not
  // alive is never handed out again.
  const unsigned id = ++m_lastId;
  parts.task->init(static_cast<VPEWtlTipType>(type), id, std::move(parts.window), parts.definition);
  if (!parts.task->alive()) return 0;
  // Tasks in a call of their own stay alive through the references those calls hold.
  m_tasks.remove_if([](const std::shared_ptr<PanekitTipTask>& task) { return task == nullptr || task->closed(); });
  // A null or empty group name files the id under defaultGroup; within a group, ids keep creation
  // order.
  m_groups[IsEmpty(group) ? std::u16string(kDefaultGroup) : std::u16string(group)].push_back(id);
  m_tasks.push_back(parts.task);
  return id;
}

std::shared_ptr<PanekitTipTask> PanekitTipsManager::find(unsigned id) const {
  // Id 0 is never issued, since m_lastId starts at 0 and is incremented before use.
  if (id == 0) return nullptr;
  const auto found = std::find_if(m_tasks.begin(), m_tasks.end(),
                                  [id](const std::shared_ptr<PanekitTipTask>& task) { return task && task->id() == id; });
  if (found == m_tasks.end() || (*found)->closed()) return nullptr;
  return *found;
}

bool PanekitTipsManager::removeFromGroup(unsigned id) {
  for (auto& group : m_groups) {
    std::vector<unsigned>& ids = group.second;
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) continue;
    ids.erase(found);
    return true;
  }
  return false;
}

bool PanekitTipsManager::isValid(unsigned id) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  return task != nullptr && task->alive();
}

int PanekitTipsManager::configureSink(unsigned id, IPanekitEvent* sink) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  if (task == nullptr) return -1;
  task->setSink(sink);
  return 0;
}

int PanekitTipsManager::configureTarget(unsigned id, vp::dui::VPDUIView view) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  if (task == nullptr) return -1;
  task->setTarget(view);
  return 0;
}

int PanekitTipsManager::show(unsigned id, vp::dui::VPDUIView view) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  return task != nullptr && task->show(view) ? 0 : -1;
}

int PanekitTipsManager::hide(unsigned id) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  return task != nullptr && task->hide() ? 0 : -1;
}

int PanekitTipsManager::close(unsigned id) {
  // The id must still be in a group, so an id that groupClose has already taken out returns -1
  // here without touching its task.
  if (!removeFromGroup(id)) return -1;
  const std::shared_ptr<PanekitTipTask> task = find(id);
  if (task == nullptr) return -1;
  task->close();
  return 0;
}

int PanekitTipsManager::commit(unsigned id) {
  const std::shared_ptr<PanekitTipTask> task = find(id);
  return task != nullptr && task->commitData() ? 0 : -1;
}

int PanekitTipsManager::modifyData(unsigned id, const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value) {
  if (IsEmpty(viewTag) || IsEmpty(attribute) || IsEmpty(value)) return -1;
  const std::shared_ptr<PanekitTipTask> task = find(id);
  return task != nullptr && task->modifyData(viewTag, attribute, value) ? 0 : -1;
}

int PanekitTipsManager::hostNotify(vp::dui::VPDUIView view, int code) {
  // Tips shown or hidden may call the host, which may make or close tips meanwhile.
  const std::vector<std::shared_ptr<PanekitTipTask>> tasks(m_tasks.begin(), m_tasks.end());
  // Moves reach every task in the copy, alive or not, whatever the view's window.
  if (code == kTipsNotifyMoved) {
    for (const std::shared_ptr<PanekitTipTask>& task : tasks) task->reposition(view);
    return 0;
  }
  if (code != kTipsNotifyShow && code != kTipsNotifyHide && code != kTipsNotifyRestore &&
      code != kTipsNotifyVisibility) {
    return -1;
  }
  // The other codes act only on live tasks whose target window is the view's window.
  const HWND window = view.toViewEx().getHWND();
  if (window == nullptr) return -1;
  for (const std::shared_ptr<PanekitTipTask>& task : tasks) {
    if (!task->alive() || task->targetWindow() != window) continue;
    switch (code) {
      case kTipsNotifyShow: task->show(view); break;
      case kTipsNotifyHide: task->hide(); break;
      case kTipsNotifyRestore: task->restore(); break;
      // Only kTipsNotifyVisibility reaches this branch, and it makes the task recheck its anchor.
      default: task->refreshVisibility(); break;
    }
  }
  return 0;
}

unsigned PanekitTipsManager::next(unsigned id, vp::dui::VPDUIView view) {
  if (find(id) == nullptr) return 0;
  // following stays 0 when the id is last in its group or in none; for a group [4, 7, 9] and id 7
  // it becomes 9.
  unsigned following = 0;
  for (const auto& group : m_groups) {
    const std::vector<unsigned>& ids = group.second;
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) continue;
    if (found + 1 != ids.end()) following = *(found + 1);
    break;
  }
  // The following id is copied out before close, which erases id from the same vector the iterator
  // pointed into.
  close(id);
  // The following tip is shown at the same view; its id is returned whether or not that show
  // succeeds.
  if (following != 0) show(following, view);
  return following;
}

int PanekitTipsManager::groupShow(const WCHAR* group) {
  if (IsEmpty(group)) return -1;
  const auto found = m_groups.find(group);
  if (found == m_groups.end() || found->second.empty()) return -1;
  const unsigned first = found->second.front();
  const std::shared_ptr<PanekitTipTask> task = find(first);
  // A first id whose task is closed or gone is purged from every group, so the next groupShow
  // tries the id after it.
  if (task == nullptr) {
    for (auto& entry : m_groups) {
      std::vector<unsigned>& ids = entry.second;
      ids.erase(std::remove(ids.begin(), ids.end(), first), ids.end());
    }
    return -1;
  }
  if (!task->alive() || task->state() == PanekitTipTask::kStateShown) return -1;
  return show(first, vp::dui::VPDUIView());
}

int PanekitTipsManager::groupClose(const WCHAR* group) {
  if (IsEmpty(group)) return -1;
  const auto found = m_groups.find(group);
  if (found == m_groups.end()) return -1;
  // The ids are moved out and the group is erased before any close, so closes that call back into
  // the manager find no such group.
  const std::vector<unsigned> ids = std::exchange(found->second, {});
  m_groups.erase(group);
  for (unsigned id : ids) {
    // Ids whose tasks are already closed or gone are skipped.
    if (const std::shared_ptr<PanekitTipTask> task = find(id)) task->close();
  }
  return 0;
}
