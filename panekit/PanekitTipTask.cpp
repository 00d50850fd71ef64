/*
 * Drives one tip's window through the states listed in its header. init makes the task ready, and
 * the first show gives the window the sink and the definition and then creates it; later calls
 * hide, restore, check or move the window only in the states that allow it. The sink is counted
 * both here and in the window, and close lets go of both. A timer taken from the definition raises
 * kEventTimer: the base task passes it to the sink, while the result task turns it into a close
 * through the manager.
 */
#include "PanekitTipTask.h"

#include <utility>

#include "PanekitTipsManager.h"
#include "vpcommon/ui/VPTimer.h"

// The window, which holds a raw pointer to the definition, goes before this task lets go of its
// share of that definition.
PanekitTipTask::~PanekitTipTask() {
  m_window.reset();
  setSink(nullptr);
  m_definition.reset();
  stopTimer();
}

void PanekitTipTask::init(VPEWtlTipType type, unsigned id, std::unique_ptr<PanekitTipsBaseWnd> window,
                          std::shared_ptr<PanekitTipsWndDataBase> definition) {
  m_type = type;
  m_id = id;
  m_window = std::move(window);
  m_definition = std::move(definition);
  // The window gets only a weak reference, so it never keeps its owner alive; a click locks it for
  // the length of the sink call.
  if (m_window != nullptr) m_window->setTask(weak_from_this());
  // With any of the three missing the task stays new, and show never creates the window, because
  // only the ready state leads to creation.
  if (m_id != 0 && m_window != nullptr && m_definition != nullptr) changeState(kStateReady);
}

void PanekitTipTask::changeState(int state) {
  if (state == m_state) return;
  // A pending tip (created, not yet shown) stays pending when a later show or visibility check
  // fails, so restore can still bring it up.
  if (m_state == kStatePending && state == kStateHidden) return;
  m_previousState = m_state;
  m_state = state;
}

void PanekitTipTask::setSink(IPanekitEvent* sink) {
  // The new sink is counted before the old one is released, so passing the sink already held never
  // drops its last reference.
  if (sink != nullptr) sink->AddRef();
  if (IPanekitEvent* old = std::exchange(m_sink, sink)) old->Release();
}

void PanekitTipTask::setTarget(const vp::dui::VPDUIView& view) {
  if (m_definition == nullptr || !view.isValid()) return;
  m_definition->targetWindow = view.toViewEx().getHWND();
  m_definition->targetView = view;
}

bool PanekitTipTask::show(vp::dui::VPDUIView view) {
  if (m_window == nullptr || m_definition == nullptr) return false;
  setTarget(view);
  // Only a ready task creates. The sink and the definition reach the window first, because create
  // applies the definition at once.
  const bool first = m_state == kStateReady;
  if (first) {
    m_window->setSink(m_sink);
    m_window->setDefinition(m_definition.get());
    const bool created = m_window->create();
    if (m_definition->timer >= 1) startTimer();
    if (!created) {
      changeState(kStateCreateFailed);
      return false;
    }
  }
  const bool shown = m_window->show();
  // A failed first show leaves the tip pending for restore. A failed later show marks it hidden,
  // which changeState ignores when the tip was pending.
  changeState(shown ? kStateShown : (first ? kStatePending : kStateHidden));
  return shown;
}

bool PanekitTipTask::hide() {
  if (m_state != kStateShown || m_window == nullptr || !m_window->hide()) return false;
  changeState(kStateHidden);
  return true;
}

bool PanekitTipTask::restore() {
  // Works when the tip is pending, or when the state before the current one was shown, e.g. a tip
  // shown and then hidden by hide.
  if (m_window == nullptr || (m_state != kStatePending && m_previousState != kStateShown)) return false;
  const bool shown = m_window->placeAndShow();
  changeState(shown ? kStateShown : kStateHidden);
  return shown;
}

bool PanekitTipTask::refreshVisibility() {
  // New, create-failed, closed and ready tasks have no created window to check.
  if (m_window == nullptr || m_state <= kStateReady) return false;
  const bool shown = m_window->refreshVisibility();
  changeState(shown ? kStateShown : kStateHidden);
  return shown;
}

bool PanekitTipTask::commitData() {
  return m_state == kStateShown && m_window != nullptr && m_window->applyData();
}

// The view is not used; the window places itself from its definition.
bool PanekitTipTask::reposition(vp::dui::VPDUIView) {
  return m_state > kStateReady && m_window != nullptr && m_window->reposition();
}

void PanekitTipTask::close() {
  if (m_window != nullptr) {
    m_window->setSink(nullptr);
    m_window->close();
  }
  setSink(nullptr);
  changeState(kStateClosed);
}

bool PanekitTipTask::modifyData(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value) {
  return alive() && m_definition != nullptr && m_definition->modify(viewTag, attribute, value);
}

void PanekitTipTask::onEvent(int code) {
  // The sink is counted across the call, so it survives when the host clears it, swaps it or
  // closes the tip from inside onTipEvent.
  if (IPanekitEvent* sink = m_sink) {
    sink->AddRef();
    sink->onTipEvent(code);
    sink->Release();
  }
}

void PanekitTipTask::startTimer() {
  stopTimer();
  m_timer = vp_timer_start(static_cast<UINT>(m_definition->timer), vp::VPCallback<void()>(this, &PanekitTipTask::onTimer),
                           false);
}

void PanekitTipTask::stopTimer() {
  if (m_timer != 0) vp_timer_stop(std::exchange(m_timer, 0));
}

void PanekitTipTask::onTimer() {
  // The host may close or let go of the tip from its sink: the task stays until the call returns.
  const std::shared_ptr<PanekitTipTask> keep = shared_from_this();
  // Cleared here so the destructor's stopTimer leaves this handle alone.
  m_timer = 0;
  onEvent(kEventTimer);
}

void PanekitTipTaskResult::onEvent(int code) {
  // The sink is not told. The manager closes the tip by id, and onTimer's reference keeps this
  // task alive until that close returns.
  if (code == kEventTimer) PanekitTipsManager::instance().close(id());
}
