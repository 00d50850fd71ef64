/*
 * Flat entry points that forward each call to the process-wide tips manager, which is built on the
 * first call of any of them. Calls that take an id turn away id 0 before the manager is reached,
 * with -1, false or 0. The view and group calls always forward.
 */
#include "PanekitTips.h"

#include "PanekitTipsManager.h"

// Both init and uninit reach the manager even when it has not been made yet, so either one can be
// the call that builds it.
int PanekitTips::panekit_tips_init(unsigned manager) { return PanekitTipsManager::instance().init(manager); }

int PanekitTips::panekit_tips_uninit() { return PanekitTipsManager::instance().uninit(); }

unsigned PanekitTips::panekit_tips_new(int type, const WCHAR* config, const WCHAR* group) {
  return PanekitTipsManager::instance().newTip(type, config, group);
}

bool PanekitTips::panekit_tips_is_valid(unsigned id) {
  return id != 0 && PanekitTipsManager::instance().isValid(id);
}

int PanekitTips::panekit_tips_cfg_event(unsigned id, IPanekitEvent* sink) {
  return id != 0 ? PanekitTipsManager::instance().configureSink(id, sink) : -1;
}

int PanekitTips::panekit_tips_cfg_show_pos(unsigned id, vp::dui::VPDUIView view) {
  return id != 0 ? PanekitTipsManager::instance().configureTarget(id, view) : -1;
}

int PanekitTips::panekit_tips_show(unsigned id, vp::dui::VPDUIView view) {
  return id != 0 ? PanekitTipsManager::instance().show(id, view) : -1;
}

int PanekitTips::panekit_tips_hide(unsigned id) { return id != 0 ? PanekitTipsManager::instance().hide(id) : -1; }

int PanekitTips::panekit_tips_close(unsigned id) { return id != 0 ? PanekitTipsManager::instance().close(id) : -1; }

int PanekitTips::panekit_tips_commit(unsigned id) { return id != 0 ? PanekitTipsManager::instance().commit(id) : -1; }

int PanekitTips::panekit_tips_modify_data(unsigned id, const WCHAR* viewTag, const WCHAR* attribute,
                                          const WCHAR* value) {
  return id != 0 ? PanekitTipsManager::instance().modifyData(id, viewTag, attribute, value) : -1;
}

int PanekitTips::panekit_tips_host_notify_evnet(vp::dui::VPDUIView view, int code) {
  // The host reports an event on one of its views; with no id to check, the call always reaches
  // the manager.
  return PanekitTipsManager::instance().hostNotify(view, code);
}

// Same as the two-argument form, with an invalid, default-made view.
unsigned PanekitTips::panekit_tips_next(unsigned id) { return panekit_tips_next(id, vp::dui::VPDUIView()); }

unsigned PanekitTips::panekit_tips_next(unsigned id, vp::dui::VPDUIView view) {
  // Id 0 returns 0 without calling the manager.
  return id != 0 ? PanekitTipsManager::instance().next(id, view) : 0;
}

int PanekitTips::panekit_tips_group_show(const WCHAR* group) {
  return PanekitTipsManager::instance().groupShow(group);
}

int PanekitTips::panekit_tips_group_close(const WCHAR* group) {
  return PanekitTipsManager::instance().groupClose(group);
}

PanekitTips& PanekitTips::operator=(const PanekitTips&) = default;
